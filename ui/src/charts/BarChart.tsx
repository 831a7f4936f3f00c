// Grouped vertical bars, one group per period, with the value axis always holding zero.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { useWidth } from '../components/hooks';
import { useRovingList } from '../components/rovingList';
import { ChartEmpty, ChartTip, drawnBelowPlot, f1, ValueGrid, XLabel } from './parts';
import { clamp, niceScale, yOf, type Scale } from './scale';

export interface BarSeries {
  key: string;
  label: string;
  color: string;
}

export interface BarGroup {
  key: string;
  label: string;
  values: ReadonlyArray<number>;
  faded?: boolean;
}

export interface BarChartProps {
  // What the chart shows, as its accessible name: no figure, so that private mode needs none hidden.
  label: string;
  series: ReadonlyArray<BarSeries>;
  groups: ReadonlyArray<BarGroup>;
  height?: number;
  // A tick's label; the scale lets neighbouring labels be told apart.
  tickLabel: (v: number, scale: Scale) => string;
  tip: (group: BarGroup, index: number) => ComponentChildren;
  // The text under a group whose label is drawn, the group's label unless given; `drawn`
  // is the index of the last group labelled before it, or null before the first.
  xLabel?: (group: BarGroup, index: number, drawn: number | null) => string;
  onPick?: (group: BarGroup, index: number) => void;
  emptyText?: string;
}

const margin = { left: 60, right: 8, top: 10, bottom: 24 };

// Every `labelEvery(band)`-th group carries its label, so that labels keep 36 px apart.
export const labelEvery = (band: number) => Math.max(1, Math.ceil(36 / band));

export function barWidth(band: number, series: number): number {
  return clamp((0.72 * band - 2 * (series - 1)) / series, 2, 24);
}

// A bar from the zero line `y0` to `y1`, its far end rounded.
export function barPath(x: number, w: number, y0: number, y1: number): string {
  const h = Math.abs(y1 - y0);
  const r = Math.min(4, w / 2, h);
  const dir = y1 < y0 ? 1 : -1; // 1: grows up
  const end = y1 + dir * r;
  return [
    `M${f1(x)},${f1(y0)}`,
    `V${f1(end)}`,
    `Q${f1(x)},${f1(y1)} ${f1(x + r)},${f1(y1)}`,
    `H${f1(x + w - r)}`,
    `Q${f1(x + w)},${f1(y1)} ${f1(x + w)},${f1(end)}`,
    `V${f1(y0)}Z`,
  ].join('');
}

const groupLabel = (group: BarGroup) => group.label;

export function BarChart({
  label, series, groups, height = 220, tickLabel, tip, xLabel = groupLabel, onPick, emptyText = 'Нет данных',
}: BarChartProps) {
  const [ref, width] = useWidth();
  const [hovered, setHovered] = useState<number | null>(null);
  const bands = useRovingList('horizontal');
  const plotW = Math.max(0, width - margin.left - margin.right);
  const plotH = height - margin.top - margin.bottom;
  const finite = groups.flatMap((g) => g.values.filter((v) => Number.isFinite(v)));
  const empty = groups.length === 0 || plotW <= 0 || !finite.some((v) => v !== 0);

  let body: ComponentChildren;
  if (empty) {
    body = <ChartEmpty text={emptyText} height={height} />;
  } else {
    const scale = niceScale([...finite, 0]);
    const y = yOf(scale, margin.top, plotH);
    const band = plotW / groups.length;
    const s = Math.max(1, series.length);
    const w = barWidth(band, s);
    const groupW = s * w + 2 * (s - 1);
    const every = labelEvery(band);
    const y0 = y(0);
    const bandX = (i: number) => margin.left + i * band;
    body = (
      <>
        {series.length > 1 && (
          <div class="chart-legend" style={{ paddingLeft: `${margin.left}px` }}>
            {series.map((se) => (
              <span key={se.key} class="chart-legend-item">
                <span class="chart-legend-swatch" style={{ background: se.color }} />
                {se.label}
              </span>
            ))}
          </div>
        )}
        <div class="chart-box" ref={onPick ? bands : undefined} style={{ height: `${height}px` }}>
          <svg width={width} height={margin.top + plotH + drawnBelowPlot} class="chart-svg" aria-hidden="true">
            {hovered !== null && (
              <rect class="chart-hover" x={f1(bandX(hovered))} y={margin.top} width={f1(band)} height={plotH} rx="4" />
            )}
            <ValueGrid scale={scale} y={y} left={margin.left} width={plotW} tickLabel={tickLabel} markZero />
            {groups.map((g, i) => {
              const x0 = bandX(i) + (band - groupW) / 2;
              return (
                <g key={g.key} opacity={g.faded ? 0.45 : undefined}>
                  {g.values.map((v, j) =>
                    Number.isFinite(v) && v !== 0 ? (
                      <path
                        key={series[j]?.key ?? j}
                        class="chart-bar"
                        d={barPath(x0 + j * (w + 2), w, y0, y(v))}
                        fill={series[j]?.color ?? 'var(--accent)'}
                      />
                    ) : null,
                  )}
                </g>
              );
            })}
          </svg>
          {groups.map((g, i) =>
            i % every === 0 ? (
              <XLabel key={g.key} x={bandX(i) + band / 2} y={margin.top + plotH + 16}>
                {xLabel(g, i, i === 0 ? null : i - every)}
              </XLabel>
            ) : null,
          )}
          {groups.map((g, i) => {
            const common = {
              class: onPick ? 'chart-band chart-band-pick' : 'chart-band',
              style: { left: `${bandX(i)}px`, top: `${margin.top}px`, width: `${band}px`, height: `${plotH}px` },
              onMouseEnter: () => setHovered(i),
              onMouseLeave: () => setHovered((h) => (h === i ? null : h)),
            };
            return onPick ? (
              <div
                key={g.key}
                {...common}
                role="button"
                data-list-item
                aria-label={g.label}
                onFocus={() => setHovered(i)}
                onBlur={() => setHovered((h) => (h === i ? null : h))}
                onClick={() => onPick(g, i)}
                onKeyDown={(e) => {
                  if (e.key !== 'Enter' && e.key !== ' ') return;
                  e.preventDefault();
                  onPick(g, i);
                }}
              />
            ) : (
              <div key={g.key} {...common} />
            );
          })}
          {hovered !== null && groups[hovered] && (
            <ChartTip x={bandX(hovered) + band / 2} boxWidth={190} chartWidth={width}>
              {tip(groups[hovered], hovered)}
            </ChartTip>
          )}
        </div>
      </>
    );
  }
  return (
    <div class="chart" ref={ref} role="figure" aria-label={label}>
      {body}
    </div>
  );
}
