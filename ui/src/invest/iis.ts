// The texts of an individual investment account's block that depend on today.
import type { IisAccountRow } from '../client/records';
import { dotDate } from '../format/days';
import { money, toKopecks } from '../format/money';
import { decimalText } from './investText';

const dayMs = 86_400_000;

function utcDay(day: string): number {
  return Date.UTC(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)));
}

// Years of 365.25 days from today to the day, not below zero.
export function yearsUntil(day: string, today: string): number {
  return Math.max(0, (utcDay(day) - utcDay(today)) / dayMs / 365.25);
}

const whole = (amount: string) => money(amount, 'RUB', { whole: true });

export function refundNote(row: IisAccountRow): string {
  if (toKopecks(row.left) < 100n) return 'лимит года выбран';
  return `внесите ещё ${whole(row.left)} — вернётся +${whole(row.refund_more)}`;
}

export function exemptFigure(row: IisAccountRow, today: string): { value: string; note: string } {
  if (row.exempt_from === null) return { value: '—', note: 'старый ИИС — другие правила' };
  const years = decimalText(yearsUntil(row.exempt_from, today), 1);
  return { value: `с ${dotDate(row.exempt_from)}`, note: `через ${years} г. · срок ${row.term ?? '—'} лет` };
}

// How much of the year's deduction limit is used, from 0 to 1.
export function contributedShare(row: IisAccountRow): number {
  const base = toKopecks(row.base);
  if (base <= 0n) return 0;
  return Math.min(1, Math.max(0, Number(toKopecks(row.contributed)) / Number(base)));
}
