// The figures and texts of the completeness screen that follow from the reply alone.
import type { CoverageGap, SupportedBank, TransferGroup } from '../client/records';
import { sumMoney, toKopecks } from '../format/money';
import { plural } from '../format/numbers';

// Both directions of a group as one figure; summed in kopecks so no fraction is lost.
export function groupTotal(group: Pick<TransferGroup, 'in_rub' | 'out_rub'>): string {
  return sumMoney([group.in_rub, group.out_rub]);
}

export const isAbove0 = (amount: string): boolean => toKopecks(amount) > 0n;

// The group still selected after the list changed: the last one when the list shrank below it.
export function keptIndex(selected: number, length: number): number {
  return Math.max(0, Math.min(selected, length - 1));
}

export function groupSource(group: Pick<TransferGroup, 'bank' | 'source'>): string {
  return group.bank ? `банк ${group.source}` : group.source;
}

// Gaps of the same account whose days overlap the route's gap.
export function focusedGaps(gaps: ReadonlyArray<CoverageGap>, focus: { account: string; from: string; to: string } | undefined): CoverageGap[] {
  if (!focus) return [];
  return gaps.filter((g) => g.account === focus.account && g.from <= focus.to && focus.from <= g.to);
}

export { gapRunKey as gapKey } from '../bank/useGapFetch';

// Whom to ask and for what: the catalogue's bank and document, else the account's bank name.
export function gapAsk(bank: SupportedBank | undefined, bankName: string | undefined): { bank: string; document: string } {
  return {
    bank: bank?.name ?? (bankName || 'Банк'),
    document: bank?.document ?? 'выписку по счёту',
  };
}

export function untrackedDetail(label: string, n: number): string | undefined {
  if (n <= 0) return undefined;
  return `«${label}» — ${n} ${plural(n, 'перевод', 'перевода', 'переводов')}`;
}

export function regroupWarning(regroup: number): string {
  const what = plural(regroup, 'операция сейчас — трата или поступление', 'операции сейчас — траты или поступления', 'операций сейчас — траты или поступления');
  return `${regroup} ${what}: станут своими переводами. Если это не переводы на этот счёт — уточните правило.`;
}
