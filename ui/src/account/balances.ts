// The balance history as the screen shows it: the chart's range, its day labels and the
// balance at the end of each day for the operation list.
import type { BalanceDay } from '../client/records';
import { addDays, parseDay } from '../format/days';
import { monthTickOfDay } from '../format/monthTicks';

// Operations come a page at a time; "Показать ещё" asks for this many more.
export const OPS_PAGE = 300;

export type ChartRange = '3m' | '6m' | 'year' | 'all';

export const chartRanges: ReadonlyArray<{ value: ChartRange; label: string; days: number | null }> = [
  { value: '3m', label: '3 мес', days: 90 },
  { value: '6m', label: '6 мес', days: 182 },
  { value: 'year', label: 'Год', days: 365 },
  { value: 'all', label: 'Всё', days: null },
];

export const initialRange: ChartRange = '6m';

// The history days the chart shows: from today minus the range's days on, or all of them.
export function inRange(history: ReadonlyArray<BalanceDay>, range: ChartRange, today: string): ReadonlyArray<BalanceDay> {
  const days = chartRanges.find((r) => r.value === range)?.days ?? null;
  if (days === null) return history;
  const first = addDays(today, -days);
  return history.filter((d) => d.day >= first);
}

// The label under a day of a chart of `count` points: month starts on a long chart (with
// the year where the chart spans years: `drawnBefore` is the day of the label drawn last),
// Mondays on a middling one, every day on a short one.
export function balanceAxisLabel(day: string, count: number, drawnBefore: string | null = null, yearly = false): string | null {
  const date = Number(day.slice(8, 10));
  if (count > 70) return date === 1 ? monthTickOfDay(day, drawnBefore, yearly) : null;
  if (count > 20 && parseDay(day).getDay() !== 1) return null;
  return `${date}.${day.slice(5, 7)}`;
}

export function balancesByDay(history: ReadonlyArray<BalanceDay>): Record<string, string | null> {
  const map: Record<string, string | null> = {};
  for (const d of history) map[d.day] = d.balance;
  return map;
}
