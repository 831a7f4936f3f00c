// A line with the area under it; unconfirmed stretches dashed, flagged points banded.
import type { ComponentChildren, JSX } from 'preact';
import { useState } from 'preact/hooks';
import { useWidth } from '../components/hooks';
import { ChartEmpty, ChartTip, drawnBelowPlot, f1, ValueGrid, XLabel } from './parts';
import { clamp, niceScale, yOf, type Scale } from './scale';

export interface LinePoint {
  value: number | null | undefined;
  dashed?: boolean;
  flag?: boolean;
}

export interface LineChartProps<P extends LinePoint> {
  // What the chart shows, as its accessible name: no figure, so that private mode needs none hidden.
  label: string;
  points: ReadonlyArray<P>;
  height?: number;
  // `drawn` is the index of the last label drawn before this point, or null before the first.
  xLabel: (point: P, index: number, all: ReadonlyArray<P>, drawn: number | null) => string | null | undefined;
  // A tick's label; the scale lets neighbouring labels be told apart.
  tickLabel: (v: number, scale: Scale) => string;
  tip: (point: P, index: number) => ComponentChildren;
  emptyText?: string;
}

const margin = { left: 60, right: 14, top: 12, bottom: 24 };

const hasValue = (p: LinePoint | undefined): p is LinePoint & { value: number } =>
  p !== undefined && typeof p.value === 'number' && Number.isFinite(p.value);

// Runs of consecutive indices for which `take` holds.
function runs(n: number, take: (i: number) => boolean): number[][] {
  const out: number[][] = [];
  let run: number[] = [];
  for (let i = 0; i < n; i++) {
    if (take(i)) run.push(i);
    else if (run.length) {
      out.push(run);
      run = [];
    }
  }
  if (run.length) out.push(run);
  return out;
}

export interface LineGeometry {
  solid: number[][];
  dashed: number[][];
  // Warning bands as [from, to] in pixels.
  bands: Array<[number, number]>;
  x: (i: number) => number;
}

export function lineGeometry(points: ReadonlyArray<LinePoint>, left: number, plotW: number): LineGeometry {
  const n = points.length;
  const x = (i: number) => (n === 1 ? left + plotW / 2 : left + (i / (n - 1)) * plotW);
  const isDashed = (i: number) => points[i]?.dashed === true;
  const solid = runs(n, (i) => hasValue(points[i]) && !isDashed(i));
  const dashed = runs(n, (i) => hasValue(points[i]) && (isDashed(i) || isDashed(i - 1) || isDashed(i + 1)))
    .filter((r) => r.some(isDashed));
  const bands: Array<[number, number]> = [];
  for (const r of runs(n, (i) => points[i]?.flag === true)) {
    const first = r[0]!;
    const last = r[r.length - 1]!;
    let from = first === 0 ? left : (x(first - 1) + x(first)) / 2;
    let to = last === n - 1 ? left + plotW : (x(last) + x(last + 1)) / 2;
    if (n === 1) {
      from = left;
      to = left + plotW;
    }
    bands.push([clamp(from, left, left + plotW), clamp(to, left, left + plotW)]);
  }
  return { solid, dashed, bands, x };
}

export function LineChart<P extends LinePoint>({
  label, points, height = 220, xLabel, tickLabel, tip, emptyText = 'Нет данных',
}: LineChartProps<P>) {
  const [ref, width] = useWidth();
  const [hovered, setHovered] = useState<number | null>(null);
  const plotW = Math.max(0, width - margin.left - margin.right);
  const plotH = height - margin.top - margin.bottom;
  const values = points.filter(hasValue).map((p) => p.value as number);

  let body: ComponentChildren;
  if (values.length === 0 || plotW <= 0) {
    body = <ChartEmpty text={emptyText} height={height} />;
  } else {
    const n = points.length;
    const scale = niceScale(values);
    const y = yOf(scale, margin.top, plotH);
    const bottom = margin.top + plotH;
    const g = lineGeometry(points, margin.left, plotW);
    const at = (i: number) => `${f1(g.x(i))},${f1(y(points[i]!.value as number))}`;
    const line = (r: number[]) => (r.length === 1 ? `M${at(r[0]!)}L${at(r[0]!)}` : `M${r.map(at).join('L')}`);
    const area = (r: number[]) =>
      `M${r.map(at).join('L')}L${f1(g.x(r[r.length - 1]!))},${f1(bottom)}L${f1(g.x(r[0]!))},${f1(bottom)}Z`;

    const labels: JSX.Element[] = [];
    let lastX = -Infinity;
    let drawn: number | null = null;
    points.forEach((p, i) => {
      const text = xLabel(p, i, points, drawn);
      if (text === null || text === undefined || text === '') return;
      const px = g.x(i);
      if (labels.length > 0 && px - lastX < 44) return;
      lastX = px;
      drawn = i;
      labels.push(
        <XLabel key={i} x={px} y={bottom + 16}>{text}</XLabel>,
      );
    });

    const point = hovered === null ? undefined : points[hovered];
    const onMove = (e: MouseEvent) => {
      const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
      const share = (e.clientX - box.left - margin.left) / plotW;
      setHovered(clamp(Math.round(share * (n - 1)), 0, n - 1));
    };
    body = (
      <div class="chart-box" style={{ height: `${height}px` }} onMouseMove={onMove} onMouseLeave={() => setHovered(null)}>
        <svg width={width} height={bottom + drawnBelowPlot} class="chart-svg" aria-hidden="true">
          {g.bands.map(([from, to]) => (
            <rect key={from} class="chart-warning-band" x={f1(from)} y={margin.top} width={f1(to - from)} height={plotH} />
          ))}
          <ValueGrid scale={scale} y={y} left={margin.left} width={plotW} tickLabel={tickLabel} markZero={false} />
          {g.solid.map((r) => r.length > 1 && <path key={`a${r[0]}`} class="chart-area" d={area(r)} />)}
          {g.solid.map((r) => <path key={`s${r[0]}`} class="chart-line" d={line(r)} />)}
          {g.dashed.map((r) => <path key={`d${r[0]}`} class="chart-line chart-line-dashed" d={line(r)} />)}
          {hovered !== null && hasValue(point) && (
            <g class="chart-cursor">
              <line
                x1={f1(g.x(hovered))}
                x2={f1(g.x(hovered))}
                y1={margin.top}
                y2={bottom}
                stroke="var(--ink-3)"
                stroke-dasharray="3 3"
              />
              <circle cx={f1(g.x(hovered))} cy={f1(y(point.value))} r="4.5" class="chart-dot" />
            </g>
          )}
        </svg>
        {labels}
        {hovered !== null && point && (
          <ChartTip x={g.x(hovered)} boxWidth={160} chartWidth={width}>{tip(point, hovered)}</ChartTip>
        )}
      </div>
    );
  }
  return (
    <div class="chart" ref={ref} role="figure" aria-label={label}>
      {body}
    </div>
  );
}
