// Month cells that show how much of each month the statements cover.
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useRovingList } from '../components/rovingList';
import { Tooltip } from '../components/tooltip';
import { cx } from '../components/cx';

export type CoverageCell =
  | { key: string; blank: true }
  | { key: string; blank?: false; tip: string; closed: boolean; fill: number; warning: boolean };

export interface CoverageRow {
  key: string;
  label: ComponentChildren;
  title: string;
  onPick: () => void;
  cells: ReadonlyArray<CoverageCell>;
}

export interface CoverageColumn {
  key: string;
  label: string;
}

export type CoverageKind = 'blank' | 'closed' | 'none' | 'full' | 'partial';

// How a cell is drawn: its kind and, for a partly covered month, the stripes' opacity.
export function coverageLook(cell: CoverageCell): { kind: CoverageKind; opacity: number | null } {
  if (cell.blank) return { kind: 'blank', opacity: null };
  if (cell.closed) return { kind: 'closed', opacity: null };
  if (!(cell.fill > 0)) return { kind: 'none', opacity: null };
  if (cell.fill >= 1) return { kind: 'full', opacity: null };
  return { kind: 'partial', opacity: Number((0.45 + 0.4 * cell.fill).toFixed(4)) };
}

export function WarningMark({ size = 12 }: { size?: number }) {
  return (
    <svg class="coverage-warning" width={size} height={size} viewBox="0 0 24 24" aria-hidden="true">
      <path
        d="M10.3 3.9 1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0Z"
        fill="var(--warning)"
        stroke="var(--surface)"
        stroke-width="1.5"
      />
      <path d="M12 9v4M12 17h.01" stroke="var(--surface)" stroke-width="2" stroke-linecap="round" />
    </svg>
  );
}

function Cell({ cell }: { cell: CoverageCell }) {
  const look = coverageLook(cell);
  if (cell.blank) return <span class="coverage-cell coverage-blank" />;
  // The tip is also what a screen reader reads of the cell.
  const box = (
    <span
      role="img"
      aria-label={cell.tip}
      class={cx('coverage-cell', `coverage-${look.kind}`)}
      style={look.opacity === null ? undefined : { opacity: look.opacity }}
      data-kind={look.kind}
    >
      {cell.warning && <WarningMark />}
    </span>
  );
  return <Tooltip text={cell.tip}>{box}</Tooltip>;
}

export function CoverageLegendItem({ kind, text }: { kind: 'full' | 'partial' | 'warning' | 'none' | 'closed'; text: string }) {
  return (
    <span class="coverage-legend-item">
      {kind === 'warning' ? (
        <WarningMark />
      ) : (
        <span class={cx('coverage-sample', `coverage-${kind}`)} style={kind === 'partial' ? { opacity: 0.7 } : undefined} />
      )}
      {text}
    </span>
  );
}

// Columns drawn before the grid is measured, and on either side of those in view.
const FIRST_COLUMNS = 48;
const OVERSCAN_COLUMNS = 12;

export interface ColumnWindow {
  from: number;
  to: number;
}

// The columns a scroll position shows, with some on either side: the month columns share
// what the row labels leave of the grid's width.
export function columnsInView(count: number, labelWidth: number, gridWidth: number, scrollLeft: number, viewWidth: number): ColumnWindow {
  const width = count > 0 ? Math.max(1, (gridWidth - labelWidth) / count) : 1;
  const from = Math.floor((scrollLeft - labelWidth) / width) - OVERSCAN_COLUMNS;
  const to = Math.ceil((scrollLeft + viewWidth - labelWidth) / width) + OVERSCAN_COLUMNS;
  return { from: Math.max(0, Math.min(count, from)), to: Math.max(0, Math.min(count, to)) };
}

// The columns out of view stand as one empty span each side of a row, so a grid of many
// years draws only what can be seen; scrolling draws the rest as it comes into view.
function Gap({ columns }: { columns: number }) {
  return columns > 0 ? <span class="coverage-gap" style={{ gridColumn: `span ${columns}` }} /> : null;
}

export function CoverageGrid({ label, columns, rows, legend, labelWidth = 200 }: {
  // What the grid shows, as its accessible name: no figure.
  label: string;
  columns: ReadonlyArray<CoverageColumn>;
  rows: ReadonlyArray<CoverageRow>;
  legend?: ComponentChildren;
  labelWidth?: number;
}) {
  const template = `${labelWidth}px repeat(${columns.length}, minmax(26px, 1fr))`;
  const scroller = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<ColumnWindow>({ from: 0, to: Math.min(columns.length, FIRST_COLUMNS) });
  useLayoutEffect(() => {
    const box = scroller.current;
    if (!box) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const next = columnsInView(columns.length, labelWidth, box.scrollWidth, box.scrollLeft, box.clientWidth);
      setView((v) => (v.from === next.from && v.to === next.to ? v : next));
    };
    const later = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    box.addEventListener('scroll', later, { passive: true });
    const resized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(later);
    resized?.observe(box);
    return () => {
      box.removeEventListener('scroll', later);
      resized?.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [columns.length, labelWidth]);
  const labels = useRovingList();
  const { from, to } = view;
  const after = columns.length - to;
  return (
    <div class="coverage" ref={labels} role="figure" aria-label={label}>
      <div class="coverage-scroll" ref={scroller}>
        <div class="coverage-grid" style={{ gridTemplateColumns: template }}>
          <span />
          <Gap key="before" columns={from} />
          {columns.slice(from, to).map((c) => <span key={c.key} class="coverage-col">{c.label}</span>)}
          <Gap key="after" columns={after} />
          {rows.map((row) => [
            <button key={`${row.key}-label`} type="button" class="coverage-label sensitive" data-list-item title={row.title} onClick={row.onPick}>
              {row.label}
            </button>,
            <Gap key={`${row.key}-before`} columns={from} />,
            ...row.cells.slice(from, to).map((cell) => <Cell key={`${row.key}-${cell.key}`} cell={cell} />),
            <Gap key={`${row.key}-after`} columns={after} />,
          ])}
        </div>
      </div>
      {legend !== undefined && <div class="coverage-legend">{legend}</div>}
    </div>
  );
}

export function CoverageStrip({ label, cells, startLabel, endLabel }: {
  label: string;
  cells: ReadonlyArray<CoverageCell>;
  startLabel: string;
  endLabel: string;
}) {
  return (
    <div class="coverage-strip" role="figure" aria-label={label}>
      <div class="coverage-strip-cells" style={{ gridTemplateColumns: `repeat(${cells.length}, minmax(14px, 1fr))` }}>
        {cells.map((cell) => <Cell key={cell.key} cell={cell} />)}
      </div>
      <div class="coverage-strip-labels">
        <span>{startLabel}</span>
        <span>{endLabel}</span>
      </div>
    </div>
  );
}
