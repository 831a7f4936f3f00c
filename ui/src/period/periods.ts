// Calendar periods and salary periods, stepped by the picker's arrows. A period never
// ends after today.
import type { PayPeriod } from '../client';
import { dayMonth, periodLabel, rangeLabel, type Period } from '../format/days';

export type CalendarKind = 'month' | 'quarter' | 'year';

const lengthInMonths: Record<CalendarKind, number> = { month: 1, quarter: 3, year: 12 };

export function isCalendarKind(kind: Period['kind']): kind is CalendarKind {
  return kind in lengthInMonths;
}

const pad = (n: number) => String(n).padStart(2, '0');

// The day `months` months from the first of the day's month, as the first of that month.
function monthStart(day: string, months: number): { year: number; month0: number } {
  const total = Number(day.slice(0, 4)) * 12 + Number(day.slice(5, 7)) - 1 + months;
  return { year: Math.floor(total / 12), month0: total % 12 };
}

function lastDay(year: number, month0: number): number {
  return new Date(Date.UTC(year, month0 + 1, 0)).getUTCDate();
}

const earlier = (a: string, b: string) => (a < b ? a : b);

export function periodOf(kind: CalendarKind, day: string, today: string): Period {
  const k = lengthInMonths[kind];
  const { year, month0 } = monthStart(day, 0);
  const first = month0 - (month0 % k);
  const last = first + k - 1;
  const start = `${year}-${pad(first + 1)}-01`;
  const end = `${year}-${pad(last + 1)}-${pad(lastDay(year, last))}`;
  return { kind, start, end: earlier(end, today) };
}

export function shiftPeriod(period: Period, step: -1 | 1, today: string): Period | null {
  if (!isCalendarKind(period.kind)) return null;
  const moved = monthStart(period.start, step * lengthInMonths[period.kind]);
  const next = periodOf(period.kind, `${moved.year}-${pad(moved.month0 + 1)}-01`, today);
  return next.start > today ? null : next;
}

export function payoutPeriod(p: PayPeriod, today: string): Period {
  return { kind: 'payout', start: p.start, end: earlier(p.end, today) };
}

// The last pay period that starts on or before the day.
function payIndex(list: ReadonlyArray<PayPeriod>, day: string): number | null {
  let found: number | null = null;
  list.forEach((p, i) => {
    if (p.start <= day) found = i;
  });
  return found;
}

// On a pay day the period that has just closed, not the one that starts today.
export function currentPayout(list: ReadonlyArray<PayPeriod>, today: string): Period | null {
  let i = payIndex(list, today);
  if (i === null) return null;
  if (list[i]!.start === today && i > 0) i -= 1;
  return payoutPeriod(list[i]!, today);
}

export function shiftPayout(list: ReadonlyArray<PayPeriod>, period: Period, step: -1 | 1, today: string): Period | null {
  const i = payIndex(list, period.start);
  if (i === null) return null;
  const next = list[i + step];
  return next && next.start <= today ? payoutPeriod(next, today) : null;
}

export function pickerCaption(period: Period, today: string): string {
  if (period.kind !== 'payout') return periodLabel(period.start, period.end, today);
  const since = `зарплаты ${dayMonth(period.start, today)}`;
  if (period.start === period.end) return `С ${since}`;
  return `${rangeLabel(period.start, period.end, today)} · с ${since}`;
}
