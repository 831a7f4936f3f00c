// Where a popup goes beside what opened it: on the side asked when it fits there, on the
// opposite side when that has more room, then moved along its side to stay inside the
// visible area, never under what borders it (the sidebar, a side panel).
export type Side = 'top' | 'right' | 'bottom' | 'left';

export interface Area {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// Along its side, the popup is centred on its opener or lined up with the opener's start
// or end edge.
export type Align = 'center' | 'start' | 'end';

export interface Spacing {
  // Between the opener and the popup.
  gap: number;
  // Between the popup and the area's edges.
  margin: number;
}

export const windowArea = (): Area => ({ left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight });

// The part of the window where `el` can be seen: the window cut by every box around it that
// clips what overflows it (the page's scrolling column, a dialog).
export function visibleArea(el: Element): Area {
  const area = windowArea();
  for (let e = el.parentElement; e !== null && e !== document.documentElement; e = e.parentElement) {
    const style = getComputedStyle(e);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const r = e.getBoundingClientRect();
    area.left = Math.max(area.left, r.left);
    area.top = Math.max(area.top, r.top);
    area.right = Math.min(area.right, r.right);
    area.bottom = Math.min(area.bottom, r.bottom);
  }
  return area;
}

const opposite: Record<Side, Side> = { top: 'bottom', bottom: 'top', left: 'right', right: 'left' };

// The room between the opener and the area's edge on `side`.
function room(anchor: DOMRect, side: Side, area: Area): number {
  if (side === 'top') return anchor.top - area.top;
  if (side === 'bottom') return area.bottom - anchor.bottom;
  if (side === 'left') return anchor.left - area.left;
  return area.right - anchor.right;
}

// Within [low, high - size], or at `low` when the size is larger than the span.
function within(at: number, size: number, low: number, high: number): number {
  return Math.max(low, Math.min(at, high - size));
}

function along(start: number, length: number, size: number, align: Align): number {
  if (align === 'start') return start;
  if (align === 'end') return start + length - size;
  return start + (length - size) / 2;
}

// The popup's top left corner in the window, and the side it went to.
export function placeBeside(
  anchor: DOMRect,
  size: { width: number; height: number },
  asked: Side,
  align: Align,
  area: Area,
  { gap, margin }: Spacing,
): { left: number; top: number; side: Side } {
  const across = asked === 'top' || asked === 'bottom' ? size.height : size.width;
  const needed = across + gap + margin;
  const other = opposite[asked];
  const side = room(anchor, asked, area) < needed && room(anchor, other, area) > room(anchor, asked, area) ? other : asked;
  let left: number;
  let top: number;
  if (side === 'top' || side === 'bottom') {
    top = side === 'top' ? anchor.top - size.height - gap : anchor.bottom + gap;
    left = along(anchor.left, anchor.width, size.width, align);
  } else {
    left = side === 'left' ? anchor.left - size.width - gap : anchor.right + gap;
    top = along(anchor.top, anchor.height, size.height, align);
  }
  return {
    left: within(left, size.width, area.left + margin, area.right - margin),
    top: within(top, size.height, area.top + margin, area.bottom - margin),
    side,
  };
}

// Moves a popup drawn under its opener (absolutely, beside it in the page) so that it stays
// inside the part of the page that can be seen.
export function keepInside(box: HTMLElement, opener: HTMLElement, align: Align, spacing: Spacing): void {
  box.style.translate = '';
  const now = box.getBoundingClientRect();
  const at = placeBeside(opener.getBoundingClientRect(), now, 'bottom', align, visibleArea(box), spacing);
  const dx = Math.round(at.left - now.left);
  const dy = Math.round(at.top - now.top);
  if (dx !== 0 || dy !== 0) box.style.translate = `${dx}px ${dy}px`;
}
