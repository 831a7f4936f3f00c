// Pieces every chart shares: the empty text, the value grid and the hover tip box.
import type { ComponentChildren } from 'preact';
import { clamp, sharp, type Scale } from './scale';

export function ChartEmpty({ text, height }: { text: string; height?: number }) {
  return (
    <div class="chart-empty" style={height === undefined ? undefined : { height: `${height}px` }}>
      {text}
    </div>
  );
}

export interface GridProps {
  scale: Scale;
  y: (v: number) => number;
  left: number;
  width: number;
  // A tick's label; the scale lets neighbouring labels be told apart.
  tickLabel: (v: number, scale: Scale) => string;
  // Whether the zero line stands out from the others.
  markZero: boolean;
}

export function ValueGrid({ scale, y, left, width, tickLabel, markZero }: GridProps) {
  return (
    <g class="chart-grid">
      {scale.ticks.map((t) => {
        const at = sharp(y(t));
        return (
          <g key={t}>
            <line
              x1={left}
              x2={left + width}
              y1={at}
              y2={at}
              stroke={markZero && t === 0 ? 'var(--ink-3)' : 'var(--line)'}
              stroke-width="1"
              shape-rendering="crispEdges"
            />
            <text class="num chart-tick" x={left - 8} y={at} text-anchor="end" dominant-baseline="middle">
              {tickLabel(t, scale)}
            </text>
          </g>
        );
      })}
    </g>
  );
}

// The drawing ends a little below the plot, above the labels under it: a label over the
// drawing would stand on an image, whose colours no contrast check can read.
export const drawnBelowPlot = 6;

// A label under the plot, centred on `x` with its baseline at `y`. Page text over the
// drawing rather than text inside it, so that it is read and its contrast measured as any
// other text's.
export function XLabel({ x, y, children }: { x: number; y: number; children: ComponentChildren }) {
  return <span class="chart-x-label" style={{ left: `${f1(x)}px`, top: `${f1(y)}px` }}>{children}</span>;
}

// A tip box near the top of the chart, centred on `x` but kept inside the chart's width.
export function ChartTip({ x, boxWidth, chartWidth, children }: {
  x: number;
  boxWidth: number;
  chartWidth: number;
  children: ComponentChildren;
}) {
  const left = clamp(x - boxWidth / 2, 0, Math.max(0, chartWidth - boxWidth));
  return (
    <div class="chart-tip" role="tooltip" style={{ left: `${Math.round(left)}px`, width: `${boxWidth}px` }}>
      {children}
    </div>
  );
}

// Coordinates written short: one decimal.
export const f1 = (v: number) => v.toFixed(1);
