// A list the keyboard enters once: Tab stops at one of its items (the one used last, else
// the selected or current one, else the first) and the arrow keys move among them, Home
// and End to its ends. A list's items are marked (`data-list-item`, or a list row's
// `data-row-id`); in a grid every control is an item and they stand in rows (table rows,
// list items or `data-list-row`): Up and Down keep the column, Left and Right move along.
import type { ComponentChildren } from 'preact';
import { useCallback, useRef } from 'preact/hooks';

export type RovingShape = 'vertical' | 'horizontal' | 'grid';

// The mark of a list's container, and of an item that is not a list row (`data-row-id`).
export const rovingMark = 'data-roving';
export const itemMark = 'data-list-item';

const markedSelector = `[${itemMark}], [data-row-id]`;
const controlSelector = 'button, a[href], input, select, textarea, summary, [tabindex], [role="button"]';
const rowSelector = '[data-list-row], [role="row"], tr, li';
const chosenSelector = '[aria-current]:not([aria-current="false"]), [aria-selected="true"], [aria-pressed="true"], .list-row-selected';

function typing(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));
}

function itemSelector(list: HTMLElement): string {
  return list.getAttribute(rovingMark) === 'grid' ? `${markedSelector}, ${controlSelector}` : markedSelector;
}

// The items of this list, not of a list inside it, whatever their state.
function ownItems(list: HTMLElement): HTMLElement[] {
  return [...list.querySelectorAll<HTMLElement>(itemSelector(list))].filter((el) => el.closest(`[${rovingMark}]`) === list);
}

// The items of this list that can take the focus now.
export function listItems(list: HTMLElement): HTMLElement[] {
  return ownItems(list).filter((el) => !(el as HTMLButtonElement).disabled && el.getClientRects().length > 0);
}

function step(shape: RovingShape, items: HTMLElement[], at: number, key: string): number | null {
  const last = items.length - 1;
  if (key === 'Home') return 0;
  if (key === 'End') return last;
  const forward = shape === 'horizontal' ? 'ArrowRight' : 'ArrowDown';
  const back = shape === 'horizontal' ? 'ArrowLeft' : 'ArrowUp';
  if (shape !== 'grid') {
    if (key === forward) return Math.min(last, at + 1);
    if (key === back) return Math.max(0, at - 1);
    return null;
  }
  if (key === 'ArrowRight') return Math.min(last, at + 1);
  if (key === 'ArrowLeft') return Math.max(0, at - 1);
  if (key !== 'ArrowDown' && key !== 'ArrowUp') return null;
  // Rows in order, each with its items; the column is kept as far as the next row reaches.
  const rows: HTMLElement[][] = [];
  const rowOf = new Map<Element | null, HTMLElement[]>();
  for (const item of items) {
    const row = item.closest(rowSelector);
    let cells = rowOf.get(row);
    if (!cells) {
      cells = [];
      rowOf.set(row, cells);
      rows.push(cells);
    }
    cells.push(item);
  }
  const r = rows.findIndex((cells) => cells.includes(items[at]!));
  const column = rows[r]!.indexOf(items[at]!);
  const target = rows[key === 'ArrowDown' ? Math.min(rows.length - 1, r + 1) : Math.max(0, r - 1)]!;
  return items.indexOf(target[Math.min(column, target.length - 1)]!);
}

// The ref for the list's container.
export function useRovingList<T extends HTMLElement = HTMLElement>(shape: RovingShape = 'vertical'): (el: T | null) => void {
  const stop = useRef<(() => void) | null>(null);
  return useCallback((list: T | null) => {
    stop.current?.();
    stop.current = null;
    if (!list) return;
    stop.current = rove(list, shape);
  }, [shape]);
}

// Keeps one item of `list` in the tab order and moves the focus by the keys; returns the
// function that lets the list go.
export function rove(list: HTMLElement, shape: RovingShape): () => void {
  let used: HTMLElement | null = null;
  list.setAttribute(rovingMark, shape);

  // Runs on every change inside the list: it reads no layout, so a long list drawn in steps
  // costs one pass over its items a step.
  const settle = () => {
    const all = ownItems(list);
    const items = all.filter((el) => !(el as HTMLButtonElement).disabled);
    const stop = (used && items.includes(used) ? used : null) ??
      items.find((el) => el.matches(chosenSelector)) ?? items[0];
    for (const el of all) {
      // Written as the attribute: a div without one is not focusable, whatever its tabIndex says.
      const want = el === stop ? '0' : '-1';
      if (el.getAttribute('tabindex') !== want) el.setAttribute('tabindex', want);
    }
  };

  const onFocusIn = (e: FocusEvent) => {
    const item = e.target instanceof HTMLElement ? e.target.closest<HTMLElement>(itemSelector(list)) : null;
    if (!item || item.closest(`[${rovingMark}]`) !== list) return;
    used = item;
    settle();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || typing(e.target)) return;
    const items = listItems(list);
    const from = e.target instanceof HTMLElement ? e.target.closest<HTMLElement>(itemSelector(list)) : null;
    const at = from ? items.indexOf(from) : -1;
    if (at < 0) return;
    const next = step(shape, items, at, e.key);
    if (next === null) return;
    e.preventDefault();
    items[next]?.focus();
  };

  const changes = new MutationObserver(settle);
  changes.observe(list, {
    subtree: true, childList: true, attributes: true,
    attributeFilter: ['aria-current', 'aria-selected', 'aria-pressed', 'class', 'disabled', itemMark, 'data-row-id'],
  });
  list.addEventListener('focusin', onFocusIn);
  list.addEventListener('keydown', onKeyDown);
  settle();
  return () => {
    changes.disconnect();
    list.removeEventListener('focusin', onFocusIn);
    list.removeEventListener('keydown', onKeyDown);
    list.removeAttribute(rovingMark);
  };
}

// A block whose controls are one list for the keyboard.
export function Roving({ shape = 'vertical', class: cls, children }: {
  shape?: RovingShape;
  class?: string;
  children?: ComponentChildren;
}) {
  const ref = useRovingList<HTMLDivElement>(shape);
  return <div ref={ref} class={cls}>{children}</div>;
}
