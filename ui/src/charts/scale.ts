// Axis bounds and ticks at round figures, about four steps between the extremes.
export interface Scale {
  lo: number;
  hi: number;
  step: number;
  ticks: number[];
}

// Sums of steps drift in binary; ticks are kept at the step's own precision.
const tidy = (v: number) => Number(v.toPrecision(12));

export function niceScale(values: ReadonlyArray<number>): Scale {
  let lo = Math.min(...values);
  let hi = Math.max(...values);
  if (!Number.isFinite(lo) || !Number.isFinite(hi)) {
    lo = 0;
    hi = 0;
  }
  if (lo === hi) {
    const shift = Math.abs(lo) / 10 || 1;
    lo -= shift;
    hi += shift;
  }
  const raw = (hi - lo) / 4;
  const p = raw === 0 ? 1 : 10 ** Math.floor(Math.log10(raw));
  const m = raw / p;
  const step = p * (m <= 1 ? 1 : m <= 2 ? 2 : m <= 2.5 ? 2.5 : m <= 5 ? 5 : 10);
  lo = tidy(Math.floor(lo / step) * step);
  hi = tidy(Math.ceil(hi / step) * step);
  const ticks: number[] = [];
  for (let i = 0; ; i++) {
    const t = tidy(lo + i * step);
    if (t > hi + step / 2) break;
    ticks.push(t);
  }
  return { lo, hi, step, ticks };
}

// Where a value stands on a vertical axis of `height` pixels whose top is `top`.
export function yOf(scale: Scale, top: number, height: number) {
  const span = scale.hi - scale.lo || 1;
  return (v: number) => top + height - ((v - scale.lo) / span) * height;
}

// A one-pixel line drawn sharp: on the middle of a device pixel.
export const sharp = (y: number) => Math.round(y) + 0.5;

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
