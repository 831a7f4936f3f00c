// Month labels under a line drawn over days ("YYYY-MM-DD") and under month bars. Where the
// axis spans more than one calendar year, the first label drawn and the first drawn in
// each later year carry the year: «янв 34»; the bars always give the first its year.
// Labels that would crowd are dropped by the chart, so the year goes on the labels that
// are drawn, not on a January that may not be.
import { monthsShort } from './names';

export function spansYears(days: ReadonlyArray<string>): boolean {
  const first = days[0];
  const last = days.at(-1);
  return first !== undefined && last !== undefined && first.slice(0, 4) !== last.slice(0, 4);
}

// The short month of `day` (a day or a month "YYYY-MM"), with the two-digit year when the
// axis spans years and the label drawn before it (`drawnBefore`, or null for none) is of
// another year.
export function monthTickOfDay(day: string, drawnBefore: string | null, yearly: boolean): string {
  const name = monthsShort[Number(day.slice(5, 7)) - 1] ?? '';
  if (!yearly || (drawnBefore !== null && drawnBefore.slice(0, 4) === day.slice(0, 4))) return name;
  return `${name} ${day.slice(2, 4)}`;
}

// The label under a month's bar ("YYYY-MM" of each bar) for `BarChart`'s `xLabel`: the
// first label drawn carries the year, and so does the first drawn in each later year.
export function monthBarLabel(months: ReadonlyArray<string>) {
  return (_group: unknown, index: number, drawn: number | null): string =>
    monthTickOfDay(months[index] ?? '', drawn === null ? null : (months[drawn] ?? null), true);
}

// For each month of the days (consecutive runs of "YYYY-MM"), the day under which its
// label goes: the one nearest the middle of that month's bar in a chart of one equal band
// per month over the same range, kept inside the month. The line is drawn by day, the
// bars by month, so a short first or last month would otherwise push labels under their
// neighbours' bars.
export function monthAnchors(days: ReadonlyArray<string>): Set<number> {
  const runs: Array<[number, number]> = [];
  days.forEach((day, i) => {
    const last = runs.at(-1);
    if (last && days[last[1]]!.slice(0, 7) === day.slice(0, 7)) last[1] = i;
    else runs.push([i, i]);
  });
  const span = days.length - 1;
  const out = new Set<number>();
  runs.forEach(([from, to], k) => {
    const target = Math.round(((k + 0.5) / runs.length) * span);
    out.add(Math.min(to, Math.max(from, target)));
  });
  return out;
}
