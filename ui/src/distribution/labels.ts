// Display tables of the budget, shared by the distribution screen and its settings.
import type { BudgetAccountRow, BudgetLine } from '../client/records';
import type { Tone } from '../components/badges';

export const roleLabels: Record<BudgetAccountRow['role'], string> = {
  income: 'Доходный',
  savings: 'Накопительный',
  expense: 'Расходный',
  none: 'Без роли',
};

export const modeLabels: Record<string, string> = {
  limit: 'до лимита',
  fixed: 'фикс. сумма',
  on_demand: 'по потребности',
};

export type LineStatus = NonNullable<BudgetLine['status']>;

export const statusLabels: Record<LineStatus, string> = {
  done: 'сделано',
  partial: 'частично',
  pending: 'не сделано',
  unknown: 'не проверить',
  stays: 'останется на счёте',
};

export const statusTones: Record<LineStatus, Tone> = {
  done: 'good',
  partial: 'warning',
  pending: 'neutral',
  unknown: 'neutral',
  stays: 'neutral',
};

export const ROLE_ORDER: Record<BudgetAccountRow['role'], number> = { income: 0, savings: 1, expense: 2, none: 3 };

export const roleExplanation =
  'Доходный — счёт прихода выплаты, накопительный — получает остаток, расходный — пополняется при распределении.';
export const ruleExplanation =
  'До лимита — доводит остаток до лимита; фикс. сумма — переводит её; по потребности — не пополняется при распределении. У доходного — буфер: сумма, которая остаётся на счёте.';
export const scheduleExplanation = 'Каждая выплата или раз в месяц к числу — тогда в последнюю выплату до срока.';

export function scheduleText(schedule: string): string {
  return schedule === 'all' ? 'каждая выплата' : `к ${schedule} числу`;
}

export function sourceDaysText(days: readonly number[]): string {
  if (days.length === 0) return 'по факту поступления';
  if (days.length === 1) return `${days[0]}-го`;
  return `${days.slice(0, -1).join(', ')} и ${days[days.length - 1]}`;
}
