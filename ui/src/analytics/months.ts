// The range, the month captions and the full-month sums of the analytics screen. Sums are
// kept in kopecks: only chart geometry and percentages go through floating point.
import type { MonthSummary } from '../client/records';
import { allTimeStart } from '../format/days';
import { fromKopecks, money, toKopecks } from '../format/money';
import { MINUS, monthsNominative, monthsShort } from '../format/names';
import type { Choice } from '../components/SegmentedControl';

// "12m", "all" or a year as four digits.
export type RangeKey = string;

export interface Range {
  start: string;
  end: string;
}

// A month whose unpaired transfers in and out reach this many roubles leaves capital incomplete.
export const CAPITAL_GAP_THRESHOLD = '100000.00';

// Sums on this screen are shown in whole roubles.
export const whole = (amount: string, sign = false) => money(amount, 'RUB', { whole: true, sign });

const pad = (n: number) => String(n).padStart(2, '0');
const earlier = (a: string, b: string) => (a < b ? a : b);

export function analyticsRange(key: RangeKey, today: string): Range {
  if (key === 'all') return { start: allTimeStart, end: today };
  if (key === '12m') {
    const total = Number(today.slice(0, 4)) * 12 + Number(today.slice(5, 7)) - 1 - 11;
    return { start: `${Math.floor(total / 12)}-${pad((total % 12) + 1)}-01`, end: today };
  }
  return { start: `${key}-01-01`, end: earlier(`${key}-12-31`, today) };
}

// "12 месяцев", the years from today's down to the earliest data day's, "Всё время".
export function rangeChoices(dataFrom: ReadonlyArray<string>, today: string): Array<Choice<RangeKey>> {
  const thisYear = Number(today.slice(0, 4));
  const firstYear = dataFrom.length === 0 ? thisYear : Math.min(thisYear, ...dataFrom.map((d) => Number(d.slice(0, 4))));
  const years: Array<Choice<RangeKey>> = [];
  for (let y = thisYear; y >= firstYear; y--) years.push({ value: String(y), label: String(y) });
  return [{ value: '12m', label: '12 месяцев' }, ...years, { value: 'all', label: 'Всё время' }];
}

// The short month name; the first month of a list and every January also carry the year.
export function monthTick(month: string, index: number): string {
  const m = Number(month.slice(5, 7));
  const name = monthsShort[m - 1] ?? '';
  return index === 0 || m === 1 ? `${name} ${month.slice(2, 4)}` : name;
}

const ddmm = (day: string) => `${day.slice(8, 10)}.${day.slice(5, 7)}`;

export function monthTitle(m: Pick<MonthSummary, 'month' | 'start' | 'end' | 'partial'>): string {
  const name = monthsNominative[Number(m.month.slice(5, 7)) - 1] ?? '';
  const title = `${name.charAt(0).toUpperCase()}${name.slice(1)} ${m.month.slice(0, 4)}`;
  return m.partial ? `${title}, ${ddmm(m.start)}–${ddmm(m.end)}` : title;
}

type MonthFlag = Pick<MonthSummary, 'partial'>;

// The months an average runs over: the full ones, or all when none is full.
export function averagedMonths<M extends MonthFlag>(months: ReadonlyArray<M>): { indices: number[]; full: boolean } {
  const full = months.flatMap((m, i) => (m.partial ? [] : [i]));
  return full.length > 0 ? { indices: full, full: true } : { indices: months.map((_, i) => i), full: false };
}

// A quotient of kopecks rounded to the kopeck, half away from zero.
function divideRounded(sum: bigint, count: bigint): bigint {
  const q = sum / count;
  const r = sum % count;
  const away = (r < 0n ? -r : r) * 2n >= count;
  return away ? q + (sum < 0n ? -1n : 1n) : q;
}

export function fullMonthAverage<M extends MonthFlag>(months: ReadonlyArray<M>, value: (m: M, i: number) => string): string {
  const { indices } = averagedMonths(months);
  if (indices.length === 0) return '0.00';
  const sum = indices.reduce((s, i) => s + toKopecks(value(months[i]!, i)), 0n);
  return fromKopecks(divideRounded(sum, BigInt(indices.length)));
}

export function averageCaption(months: ReadonlyArray<MonthFlag>): string {
  const { indices, full } = averagedMonths(months);
  return full ? `за полный месяц (полных — ${indices.length})` : 'в месяц (полных месяцев нет — по всем)';
}

export function averageAside(months: ReadonlyArray<MonthFlag>): string {
  return `среднее за ${averagedMonths(months).indices.length} полн. мес.`;
}

export interface MonthlyFigures {
  income: string;
  spending: string;
  left: string;
  // Whole percent of the average income, or null when there is no income.
  savings: number | null;
}

// Whole percent of `part` in `whole`, rounded half away from zero; null unless `whole` is above 0.
export function sharePercent(part: string, whole: string): number | null {
  const w = toKopecks(whole);
  if (w <= 0n) return null;
  const share = (Number(toKopecks(part)) / Number(w)) * 100;
  return Math.sign(share) * Math.round(Math.abs(share)) || 0;
}

export function monthlyFigures(months: ReadonlyArray<MonthSummary>): MonthlyFigures {
  const income = fullMonthAverage(months, (m) => m.income_rub);
  const spending = fullMonthAverage(months, (m) => m.spending_rub);
  const left = fromKopecks(toKopecks(income) - toKopecks(spending));
  return { income, spending, left, savings: sharePercent(left, income) };
}

export function percentText(share: number | null): string {
  if (share === null) return '—';
  return `${share < 0 ? MINUS : ''}${Math.abs(share)} %`;
}

export function difference(a: string, b: string): string {
  return fromKopecks(toKopecks(a) - toKopecks(b));
}

// Months whose capital is incomplete: unpaired transfers of at least the threshold.
export function gapMonths(months: ReadonlyArray<MonthSummary>): Set<string> {
  const limit = toKopecks(CAPITAL_GAP_THRESHOLD);
  return new Set(
    months.filter((m) => toKopecks(m.unmatched_in_rub) + toKopecks(m.unmatched_out_rub) >= limit).map((m) => m.month),
  );
}
