import { useRef, useState } from 'preact/hooks';
import { cx } from './cx';
import { clampWidth, type WidthBounds } from './stored';

export interface ResizeHandleProps {
  edge: 'left' | 'right';
  width: number;
  bounds: WidthBounds;
  onWidth: (width: number) => void;
}

const step = 16;
const bigStep = 64;

// A strip over a panel's edge: drag it, double-click it for the default, or use the arrows.
export function ResizeHandle({ edge, width, bounds, onWidth }: ResizeHandleProps) {
  const [dragging, setDragging] = useState(false);
  const drag = useRef<{ x: number; width: number; restore: () => void } | null>(null);
  const set = (w: number) => onWidth(clampWidth(w, bounds));

  const end = () => {
    drag.current?.restore();
    drag.current = null;
    setDragging(false);
  };

  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Ширина панели"
      aria-valuenow={width}
      aria-valuemin={bounds.min}
      aria-valuemax={bounds.max}
      title="Потяните, чтобы изменить ширину; двойной щелчок — по умолчанию"
      tabIndex={0}
      class={cx('resize-handle', `resize-handle-${edge}`, dragging && 'resize-handle-dragging')}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        e.currentTarget.setPointerCapture?.(e.pointerId);
        const root = document.documentElement.style;
        const saved = { cursor: root.cursor, select: root.userSelect };
        root.cursor = 'col-resize';
        root.userSelect = 'none';
        drag.current = {
          x: e.clientX,
          width,
          restore: () => {
            root.cursor = saved.cursor;
            root.userSelect = saved.select;
          },
        };
        setDragging(true);
      }}
      onPointerMove={(e) => {
        const d = drag.current;
        if (!d) return;
        const moved = e.clientX - d.x;
        set(d.width + (edge === 'right' ? moved : -moved));
      }}
      onPointerUp={end}
      onPointerCancel={end}
      onLostPointerCapture={end}
      onDblClick={() => set(bounds.initial)}
      onKeyDown={(e) => {
        const by = e.shiftKey ? bigStep : step;
        if (e.key === 'ArrowRight') set(width + by);
        else if (e.key === 'ArrowLeft') set(width - by);
        else return;
        e.preventDefault();
      }}
    />
  );
}
