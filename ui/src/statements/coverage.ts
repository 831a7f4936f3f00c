// How much of each month an account's statements cover, counted in whole days.
import type { CoverageCell } from '../charts/Coverage';
import type { AccountRow, StatementRow } from '../client/records';
import { addDays, monthLabel } from '../format/days';
import { counted, nouns } from '../format/numbers';

export interface MonthCounts {
  // The month's first day, YYYY-MM-01.
  month: string;
  eligible: number;
  covered: number;
  gap: number;
  tail: number;
  closed: number;
}

function nextMonth(first: string): string {
  const year = Number(first.slice(0, 4));
  const month = Number(first.slice(5, 7));
  return month === 12 ? `${year + 1}-01-01` : `${first.slice(0, 4)}-${String(month + 1).padStart(2, '0')}-01`;
}

// The first days of every month from the month of `first` to that of `last`, both included.
export function coverageMonths(first: string, last: string): string[] {
  const months: string[] = [];
  const end = `${last.slice(0, 7)}-01`;
  for (let m = `${first.slice(0, 7)}-01`; m <= end; m = nextMonth(m)) months.push(m);
  return months;
}

type Covered = Pick<StatementRow, 'from' | 'to'>;
type Counted = Pick<AccountRow, 'archived' | 'data_from' | 'data_to'> & { statements: ReadonlyArray<Covered> };

// Days rise through the months, so the statements sorted by their first day are walked
// once: `reach` is the last day any statement begun so far spans.
export function monthCoverage(account: Counted, months: ReadonlyArray<string>, today: string): MonthCounts[] {
  const statements = [...account.statements].sort((a, b) => (a.from < b.from ? -1 : a.from > b.from ? 1 : 0));
  let next = 0;
  let reach = '';
  return months.map((month) => {
    const counts: MonthCounts = { month, eligible: 0, covered: 0, gap: 0, tail: 0, closed: 0 };
    const monthEnd = addDays(nextMonth(month), -1);
    const last = monthEnd < today ? monthEnd : today;
    // The month's days are written from its own prefix: a date for each would cost the
    // grid of many years more than all the rest of its drawing.
    const prefix = month.slice(0, 8);
    const lastDate = Number(monthEnd.slice(8, 10));
    // Data that begins after the month leaves it no day.
    const firstDate = account.data_from <= month ? 1 : account.data_from > monthEnd ? lastDate + 1 : Number(account.data_from.slice(8, 10));
    for (let date = firstDate; date <= lastDate; date++) {
      const day = `${prefix}${date < 10 ? '0' : ''}${date}`;
      if (day > last) break;
      counts.eligible++;
      while (next < statements.length && statements[next]!.from <= day) {
        if (statements[next]!.to > reach) reach = statements[next]!.to;
        next++;
      }
      if (reach >= day) counts.covered++;
      else if (day <= account.data_to) counts.gap++;
      else if (account.archived) counts.closed++;
      else counts.tail++;
    }
    return counts;
  });
}

function days(n: number): string {
  return counted(n, nouns.day);
}

export function coverageCell(counts: MonthCounts, accountName: string): CoverageCell {
  const key = counts.month;
  if (counts.eligible === 0) return { key, blank: true };
  const prefix = `${accountName} · ${monthLabel(counts.month, false)}`;
  const open = counts.eligible - counts.closed;
  if (open === 0) return { key, tip: `${prefix}: счёт закрыт`, closed: true, fill: 0, warning: false };
  const parts = [`${counts.covered} из ${counted(open, nouns.day, 'genitive')} с выпиской`];
  if (counts.gap > 0) parts.push(`пропуск ${days(counts.gap)}`);
  if (counts.tail > 0) parts.push(`без выписки ${days(counts.tail)}`);
  if (counts.closed > 0) parts.push('дальше счёт закрыт');
  return { key, tip: `${prefix}: ${parts.join(', ')}`, closed: false, fill: counts.covered / open, warning: counts.gap > 0 };
}
