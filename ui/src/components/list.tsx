// Rows of lists and side panels.
import type { ComponentChildren, JSX } from 'preact';
import { useState } from 'preact/hooks';
import { withFigures } from '../format/NumbersInText';
import { titleWhenCut } from './cutText';
import { cx } from './cx';
import { Icon } from './icons';
import { Hint } from './tooltip';

export interface ListRowProps {
  rowId: string;
  title: ComponentChildren;
  subtitle?: ComponentChildren;
  icon?: ComponentChildren;
  value?: ComponentChildren;
  note?: ComponentChildren;
  selected?: boolean;
  onClick?: (e: JSX.TargetedMouseEvent<HTMLButtonElement>) => void;
}

// Between the parts of one control: its name is built from its parts' texts, which some
// engines join with nothing between them («ТратаМагазин», «скрытоскрыто»); this pause keeps
// each part a word of its own. It is read, not shown.
export function Pause() {
  return <span class="sr-only">, </span>;
}

export function ListRow({ rowId, title, subtitle, icon, value, note, selected = false, onClick }: ListRowProps) {
  return (
    <button type="button" class={cx('list-row', selected && 'list-row-selected')} data-row-id={rowId} onClick={onClick}>
      {icon !== undefined && <><span class="list-row-icon">{icon}</span><Pause /></>}
      <span class="list-row-main">
        <span class="list-row-title" onMouseEnter={titleWhenCut}>{title}</span>
        {subtitle !== undefined && <><Pause /><span class="list-row-subtitle">{subtitle}</span></>}
      </span>
      {(value !== undefined || note !== undefined) && (
        <span class="list-row-side">
          <Pause />
          {value !== undefined && <span class="list-row-value">{value}</span>}
          {value !== undefined && note !== undefined && <Pause />}
          {note !== undefined && <span class="list-row-note num">{note}</span>}
        </span>
      )}
    </button>
  );
}

// Brings the keyboard back to a row, for instance after its side panel closed.
export function focusRow(rowId: string): void {
  requestAnimationFrame(() => {
    const row = [...document.querySelectorAll<HTMLElement>('[data-row-id]')].find((e) => e.dataset.rowId === rowId);
    if (!row) return;
    row.focus({ preventScroll: true });
    row.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  });
}

export function ListSection({ title, note, figure, children }: {
  title: ComponentChildren;
  // A grey remark after the title.
  note?: ComponentChildren;
  figure?: ComponentChildren;
  children?: ComponentChildren;
}) {
  return (
    <section class="list-section">
      <div class="list-section-head">
        <span class="list-section-title">{title}</span>
        {note !== undefined && <span class="list-section-note">{withFigures(note)}</span>}
        {figure !== undefined && <span class="list-section-figure">{withFigures(figure)}</span>}
      </div>
      {children}
    </section>
  );
}

export function FoldGroup({ title, summary, open: initial = true, children }: {
  title: ComponentChildren;
  summary?: ComponentChildren;
  open?: boolean;
  children?: ComponentChildren;
}) {
  const [open, setOpen] = useState(initial);
  return (
    <div class="fold-group">
      <button type="button" class="fold-head" aria-expanded={open} data-list-item onClick={() => setOpen(!open)}>
        <Icon name="chevron-down" class={cx('fold-chevron', !open && 'fold-chevron-closed')} />
        <span class="fold-title">{title}</span>
        {!open && summary !== undefined && <><Pause /><span class="fold-summary num">{summary}</span></>}
      </button>
      {open && <div class="fold-body">{children}</div>}
    </div>
  );
}

export function PanelRow({ label, hint, children }: { label: string; hint?: ComponentChildren; children?: ComponentChildren }) {
  return (
    <div class="panel-row">
      <div class="panel-row-label">
        {label}
        {hint !== undefined && <Hint title={label} text={hint} />}
      </div>
      <div class="panel-row-value selectable">{children}</div>
    </div>
  );
}
