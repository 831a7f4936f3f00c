// Pure rules of the bank connection: when an error means "log in", where a first statement
// starts, and how a received period differs from the asked one.
import { errorText } from '../client/errorText';
import { addDays, dotDate } from '../format/days';

export function isLoginError(error: unknown): boolean {
  const text = errorText(error).toLowerCase();
  return text.includes('нет входа') || text.includes('войдите');
}

export type PeriodChoice = 'year' | 'twelve' | 'date';

export function firstStatementStart(choice: PeriodChoice, date: string, today: string): string {
  if (choice === 'year') return `${today.slice(0, 4)}-01-01`;
  if (choice === 'date') return date;
  // addDays carries a day past the month's end (29 February of a common year) into March.
  return addDays(`${Number(today.slice(0, 4)) - 1}${today.slice(4)}`, 1);
}

export function periodMismatchText(requested: readonly [string, string], received: readonly [string, string]): string | undefined {
  if (requested[0] === received[0] && requested[1] === received[1]) return undefined;
  return `запрошено ${dotDate(requested[0])}–${dotDate(requested[1])}, банк выдал ${dotDate(received[0])}–${dotDate(received[1])}`;
}

export function kindCaption(kind: string): string {
  if (kind === 'Current') return 'текущий';
  if (kind === 'Saving') return 'накопительный';
  return kind;
}

// "HH:MM" of the local clock, 24-hour.
export function clockTime(now: Date): string {
  return `${String(now.getHours()).padStart(2, '0')}:${String(now.getMinutes()).padStart(2, '0')}`;
}

export const windowClosedText = 'окно банка закрыто — вход не выполнен';
