import type { ComponentChildren } from 'preact';
import { Tooltip } from '../components/tooltip';
import { cx } from '../components/cx';
import { Pause } from '../components/list';

export function SidebarItem({ icon, label, hint, right, current, compact = false, onClick }: {
  icon: ComponentChildren;
  label: string;
  // Title and text of the hover hint at the item's right.
  hint?: { title: string; text: string };
  right?: ComponentChildren;
  current: boolean;
  compact?: boolean;
  onClick: () => void;
}) {
  const item = (
    <button
      type="button"
      class={cx('sidebar-item', current && 'sidebar-item-current', compact && 'sidebar-item-compact')}
      aria-current={current ? 'page' : undefined}
      data-list-item
      onClick={onClick}
    >
      <span class="sidebar-item-icon">{icon}</span>
      <span class={compact ? 'sr-only' : 'sidebar-item-label'}>{label}</span>
      {!compact && right !== undefined && <><Pause /><span class="sidebar-item-right">{right}</span></>}
    </button>
  );
  if (!hint) return item;
  return <Tooltip side="right" title={hint.title} text={hint.text}>{item}</Tooltip>;
}

export function SidebarHeading({ children, right }: { children: ComponentChildren; right?: ComponentChildren }) {
  return (
    <div class="sidebar-heading">
      <span class="sidebar-heading-title">{children}</span>
      {right !== undefined && <span class="sidebar-heading-right">{right}</span>}
    </div>
  );
}
