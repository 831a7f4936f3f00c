// What the distribution screen derives from a payout plan: titles, rule texts and the few
// sums it adds up itself, always in kopecks.
import type { BudgetAccountRow, BudgetLine, PayoutPlan } from '../client/records';
import { dayMonth } from '../format/days';
import { fromKopecks, money, toKopecks } from '../format/money';
import { modeLabels, statusLabels, type LineStatus } from './labels';

const ROUBLE = 100n;

export const wholeRub = (amount: string) => money(amount, 'RUB', { whole: true });

const abs = (k: bigint) => (k < 0n ? -k : k);

export const isNegative = (amount: string | null) => amount !== null && toKopecks(amount) < 0n;

// The title's words and the payer's label apart, so that the label can be hidden alone.
export function payoutTitleParts(plan: PayoutPlan, today: string): { head: string; source: string | null } {
  if (plan.source === null) return { head: 'Следующая выплата · по текущим остаткам', source: null };
  return { head: `Выплата ${dayMonth(plan.nominal ?? plan.day, today)} · `, source: plan.source };
}

export function payoutTitle(plan: PayoutPlan, today: string): string {
  const { head, source } = payoutTitleParts(plan, today);
  return `${head}${source ?? ''}`;
}

export function ruleText(line: BudgetLine): string {
  switch (line.kind) {
    case 'buffer': return `буфер ${line.amount === null ? '' : wholeRub(line.amount)}`;
    case 'savings': return 'остаток';
    case 'item': return 'обязательная статья';
    case 'other': return 'вне плана';
    default: break;
  }
  if (line.mode === 'on_demand') return 'по потребности';
  if (line.mode === 'limit' || line.mode === 'fixed') {
    const label = modeLabels[line.mode]!;
    return line.amount === null ? label : `${label} ${wholeRub(line.amount)}`;
  }
  return '';
}

// The sum the envelopes and items take from the payout beyond what the income account
// already holds; null when a line that needs money has no plan.
export function needFromPayout(plan: PayoutPlan): string | null {
  const counted = plan.lines.filter((l) => l.kind !== 'savings' && l.kind !== 'other' && l.mode !== 'on_demand');
  if (counted.some((l) => l.plan === null)) return null;
  let total = 0n;
  for (const l of counted) total += toKopecks(l.plan!);
  if (plan.income_before !== null) total -= toKopecks(plan.income_before);
  return fromKopecks(total);
}

export type NeedKind = 'unknown' | 'need' | 'enough';

export function needKind(need: string | null): NeedKind {
  if (need === null) return 'unknown';
  return toKopecks(need) > 0n ? 'need' : 'enough';
}

export const needTexts = {
  unknown: 'У части конвертов нет остатка — сумму из выплаты не посчитать: введите остаток в строке «нет остатка».',
  needBefore: 'Из выплаты нужно ',
  needAfter: ' — остальное в накопления.',
  enough: 'На счёте прихода уже хватает на конверты и статьи — вся выплата в накопления.',
} as const;

export function needSentence(need: string | null): string {
  const kind = needKind(need);
  if (kind === 'need') return `${needTexts.needBefore}${wholeRub(need!)}${needTexts.needAfter}`;
  return needTexts[kind];
}

// An account's name by folder: a folder the budget does not list shows itself.
export function accountName(folder: string | null, accounts: readonly BudgetAccountRow[]): string {
  if (folder === null) return '—';
  return accounts.find((a) => a.account === folder)?.name ?? folder;
}

export function lineTitle(line: BudgetLine, plan: PayoutPlan, accounts: readonly BudgetAccountRow[]): string {
  switch (line.kind) {
    case 'item': return line.account === null ? line.name : `${line.name} → ${accountName(line.account, accounts)}`;
    case 'savings': {
      const target = line.account === null ? 'накопления' : accountName(line.account, accounts);
      return isNegative(line.plan)
        ? `Снять из накоплений: ${target} → ${accountName(plan.income_account, accounts)}`
        : `Накопления → ${target}`;
    }
    case 'buffer': return line.name;
    default: return `Пополнить → ${line.name}`;
  }
}

export function remainingToTransfer(plan: PayoutPlan): string {
  let total = 0n;
  for (const l of plan.lines) {
    if ((l.status === 'partial' || l.status === 'pending') && l.remaining !== null) total += toKopecks(l.remaining);
  }
  return fromKopecks(total);
}

export function doneCount(plan: PayoutPlan): { done: number; total: number } {
  const judged = plan.lines.filter((l) => l.status !== null && l.status !== 'stays');
  return { done: judged.filter((l) => l.status === 'done').length, total: judged.length };
}

// The footer of the current payout in its three pieces; the remaining sum, when any, is bold.
export function doneFooter(plan: PayoutPlan): { lead: string; remaining: string | null; tail: string } {
  const { done, total } = doneCount(plan);
  const left = remainingToTransfer(plan);
  const unknown = plan.lines.some((l) => l.status === 'unknown');
  return {
    lead: `Сделано ${done} из ${total}`,
    remaining: toKopecks(left) > 0n ? wholeRub(left) : null,
    tail: `${unknown ? ' — и строки, которые пока не проверить' : ''}.`,
  };
}

// The figure of the current payout's heading: what is left to transfer, or null when it
// is not known (a line cannot be judged) or nothing is left; the heading then leaves out
// its words.
export function headingRemaining(plan: PayoutPlan): string | null {
  if (plan.lines.some((l) => l.status === 'unknown')) return null;
  const left = remainingToTransfer(plan);
  return toKopecks(left) > 0n ? wholeRub(left) : null;
}

export function footerText(plan: PayoutPlan): string {
  const f = doneFooter(plan);
  return `${f.lead}${f.remaining === null ? '' : `; осталось перевести ${f.remaining}`}${f.tail}`;
}

// The badge text of a judged line: a done line that needed less than a rouble needed nothing.
export function statusText(line: BudgetLine & { status: LineStatus }): string {
  if (line.status === 'done' && line.plan !== null && abs(toKopecks(line.plan)) < ROUBLE) return 'переводить не нужно';
  return statusLabels[line.status];
}

export function isOffPlan(line: BudgetLine): boolean {
  if (line.plan === null || line.fact === null) return false;
  return abs(toKopecks(line.fact) - toKopecks(line.plan)) >= ROUBLE;
}

// A sum without its sign, for a withdrawal shown as the amount moved.
export function unsigned(amount: string): string {
  return fromKopecks(abs(toKopecks(amount)));
}

// An amount as a dialog opens it: whole units, with the kopecks when it has them.
export function amountField(amount: string | null): string {
  if (amount === null) return '';
  const k = toKopecks(amount);
  const units = abs(k) / ROUBLE;
  const kopecks = abs(k) % ROUBLE;
  const sign = k < 0n ? '-' : '';
  return kopecks === 0n ? `${sign}${units}` : `${sign}${units},${String(kopecks).padStart(2, '0')}`;
}

// What an amount field sends: the stored amount itself while the field reads as it opened,
// so that saving another field never rewrites it.
export function sentAmount(field: string, stored: string | null): string {
  return stored !== null && field === amountField(stored) ? stored : field;
}
