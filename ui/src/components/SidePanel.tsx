import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { Button } from './Button';
import { ResizeHandle } from './ResizeHandle';
import { useStoredWidth, type WidthBounds } from './stored';

export const sidePanelBounds: WidthBounds = { initial: 340, min: 300, max: 720 };

export interface SidePanelProps {
  badge: ComponentChildren;
  onClose: () => void;
  header?: ComponentChildren;
  children?: ComponentChildren;
}

function typingInto(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

// The details of the selected row. The style sheet makes it a column beside the content in
// a wide main area and an overlay with a backdrop in a narrow one.
export function SidePanel({ badge, onClose, header, children }: SidePanelProps) {
  const [width, setWidth] = useStoredWidth('side-panel', sidePanelBounds);
  const panel = useRef<HTMLElement>(null);

  useLayoutEffect(() => {
    const el = panel.current;
    if (el && getComputedStyle(el).position === 'absolute') el.focus({ preventScroll: true });
  }, []);

  return (
    <>
      <div class="side-panel-backdrop" onClick={onClose} />
      <aside
        ref={panel}
        class="side-panel"
        tabIndex={-1}
        style={{ '--panel-width': `${width}px` }}
        onKeyDown={(e) => {
          if (e.key !== 'Escape' || e.defaultPrevented || typingInto(e.target)) return;
          e.preventDefault();
          onClose();
        }}
      >
        <ResizeHandle edge="left" width={width} bounds={sidePanelBounds} onWidth={setWidth} />
        <div class="side-panel-top">
          <div class="side-panel-badge">{badge}</div>
          <Button variant="ghost" size="icon" icon="x" aria-label="Закрыть" title="Закрыть" onClick={onClose} />
        </div>
        {header !== undefined && <div class="side-panel-header">{header}</div>}
        <div class="side-panel-rows">{children}</div>
      </aside>
    </>
  );
}
