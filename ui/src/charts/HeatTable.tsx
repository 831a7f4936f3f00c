// A table of figures, each cell tinted by its size within its own row.
import type { RefObject } from 'preact';
import { useCallback, useLayoutEffect, useRef } from 'preact/hooks';
import { useWidth } from '../components/hooks';
import { useRovingList } from '../components/rovingList';
import { Tooltip } from '../components/tooltip';
import { cx } from '../components/cx';
import { titleWhenCut } from '../components/cutText';

export interface HeatColumn {
  key: string;
  label: string;
  faded?: boolean;
}

export interface HeatCell {
  value: number;
  display: string;
  tip?: string;
  onPick?: () => void;
}

export interface HeatRow {
  key: string;
  label: string;
  onPick?: () => void;
  selected?: boolean;
  cells: ReadonlyArray<HeatCell>;
  tail: ReadonlyArray<string>;
}

export interface HeatTableProps {
  // What the table shows, as its accessible name: no figure.
  label: string;
  columns: ReadonlyArray<HeatColumn>;
  tailTitles: ReadonlyArray<string>;
  rows: ReadonlyArray<HeatRow>;
  labelWidth?: number;
  emptyText?: string;
}

// How much of the accent tints a cell (its opacity over the card), or null for no tint.
export function heatOpacity(value: number, rowMax: number): number | null {
  if (!(rowMax > 0) || !(value > 0)) return null;
  return Number((0.06 + (0.42 * value) / rowMax).toFixed(4));
}

// Each tail column stays in view at the right edge, after the columns that follow it, while
// the months scroll under them; their widths are known only once laid out.
const tailAt = (i: number) => ({ right: `var(--heat-tail-right-${i}, 0px)` });

function useTailOffsets(table: RefObject<HTMLDivElement>) {
  useLayoutEffect(() => {
    const el = table.current;
    if (!el) return;
    const titles = [...el.querySelectorAll<HTMLElement>('.heat-tail-title')];
    const gap = parseFloat(getComputedStyle(el).columnGap) || 0;
    let right = 0;
    for (let i = titles.length - 1; i >= 0; i--) {
      el.style.setProperty(`--heat-tail-right-${i}`, `${right}px`);
      right += titles[i]!.getBoundingClientRect().width + gap;
    }
  });
}

// The last month is the one a user looks for: the table opens scrolled to its end, and does
// again whenever its months or its box's width change (the sidebar folded, the window
// resized), so that it never lies under the total columns. A user who scrolled away stays
// where they are until then.
function useScrolledToEnd(columns: ReadonlyArray<HeatColumn>, drawn: boolean) {
  const scroll = useRef<HTMLDivElement | null>(null);
  const [measure, width] = useWidth();
  const attach = useCallback((el: HTMLDivElement | null) => {
    scroll.current = el;
    measure(el);
  }, [measure]);
  const months = columns.map((c) => c.key).join('|');
  useLayoutEffect(() => {
    const el = scroll.current;
    if (el) el.scrollLeft = el.scrollWidth;
  }, [months, drawn, width]);
  return attach;
}

export function HeatTable({ label, columns, tailTitles, rows, labelWidth = 170, emptyText = 'Нет данных' }: HeatTableProps) {
  const table = useRef<HTMLDivElement | null>(null);
  const grid = useRovingList('grid');
  const attach = useCallback((el: HTMLDivElement | null) => {
    table.current = el;
    grid(el);
  }, [grid]);
  useTailOffsets(table);
  const scroll = useScrolledToEnd(columns, rows.length > 0);
  if (rows.length === 0) return <div class="chart-empty" role="figure" aria-label={label}>{emptyText}</div>;
  const template = [
    `${labelWidth}px`,
    ...columns.map(() => 'minmax(52px, 1fr)'),
    ...tailTitles.map(() => 'minmax(76px, max-content)'),
  ].join(' ');
  return (
    <div ref={scroll} class="heat-scroll">
      <div ref={attach} class="heat-table" role="table" aria-label={label} style={{ gridTemplateColumns: template }}>
        <div class="heat-head" role="row">
          <span role="columnheader" class="heat-corner" />
          {columns.map((c) => (
            <span key={c.key} role="columnheader" class={cx('heat-col', c.faded && 'heat-col-faded')}>{c.label}</span>
          ))}
          {tailTitles.map((t, i) => (
            <span key={t} role="columnheader" class="heat-tail-title" style={tailAt(i)}>
              <span class="heat-tail-title-text">{t}</span>
            </span>
          ))}
        </div>
        {rows.map((row) => {
          const max = Math.max(0, ...row.cells.map((c) => c.value));
          return (
            <div key={row.key} class="heat-row" role="row">
              <button
                type="button"
                role="rowheader"
                data-list-item
                class={cx('heat-label', 'sensitive', row.selected && 'heat-label-selected')}
                aria-current={row.selected ? 'true' : undefined}
                onClick={row.onPick}
                onMouseEnter={titleWhenCut}
              >
                {row.label}
              </button>
              {row.cells.map((cell, i) => {
                const o = heatOpacity(cell.value, max);
                const button = (
                  <button
                    type="button"
                    role="cell"
                    data-list-item
                    class={cx('heat-cell', cell.value === 0 && 'heat-cell-zero')}
                    disabled={!cell.onPick}
                    onClick={cell.onPick}
                    style={o === null ? undefined : { '--heat-tint': String(o) }}
                  >
                    <span class="heat-figure num">{cell.display}</span>
                  </button>
                );
                const key = columns[i]?.key ?? i;
                return cell.tip ? <Tooltip key={key} text={cell.tip}>{button}</Tooltip> : <span key={key} class="heat-slot">{button}</span>;
              })}
              {row.tail.map((t, i) => <span key={i} role="cell" class="heat-tail" style={tailAt(i)}><span class="num">{t}</span></span>)}
            </div>
          );
        })}
      </div>
    </div>
  );
}
