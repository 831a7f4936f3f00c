// The figures and texts of the completeness screen that follow from the reply alone.
import type { Completeness, CoverageGap, SupportedBank, TransferGroup } from '../client/records';
import { sumMoney, toKopecks } from '../format/money';
import { counted, nouns, plural } from '../format/numbers';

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
  return `«${label}» — ${counted(n, nouns.transfer)}`;
}

export function regroupWarning(regroup: number): string {
  const what = plural(regroup, 'операция сейчас — трата или поступление', 'операции сейчас — траты или поступления', 'операций сейчас — траты или поступления');
  return `${regroup} ${what}: станут своими переводами. Если это не переводы на этот счёт — уточните правило.`;
}

// Whole units, half away from zero, as the tiles show a sum.
function roundedWhole(kopecks: bigint): bigint {
  const negative = kopecks < 0n;
  const whole = ((negative ? -kopecks : kopecks) + 50n) / 100n;
  return negative ? -whole : whole;
}

// Whole-unit shares of `parts` that add up to `total` as it is shown rounded: each part is
// first cut down to whole units, then the units still missing go to the parts with the
// largest cut-off remainders (or are taken back from the smallest), so that a column of
// shown parts sums to the shown total.
export function wholeShares(parts: ReadonlyArray<string>, total: string): bigint[] {
  const kopecks = parts.map(toKopecks);
  const floors = kopecks.map((k) => (k >= 0n ? k / 100n : -((-k + 99n) / 100n)));
  const remainders = kopecks.map((k, i) => k - floors[i]! * 100n);
  let missing = roundedWhole(toKopecks(total)) - floors.reduce((s, f) => s + f, 0n);
  const order = kopecks.map((_, i) => i).sort((a, b) => Number(remainders[b]! - remainders[a]!) || a - b);
  const shares = [...floors];
  for (let k = 0; missing > 0n && order.length > 0; k = (k + 1) % order.length, missing--) shares[order[k]!]! += 1n;
  for (let k = order.length - 1; missing < 0n && order.length > 0; k = (k + order.length - 1) % order.length, missing++) shares[order[k]!]! -= 1n;
  return shares;
}

// What a group shows: each direction in whole roubles that add up to the tiles, and the
// currencies of its transfers that have no rate and so are in no rouble sum.
export interface ShownGroup {
  in: bigint;
  out: bigint;
  inUnpriced: string[];
  outUnpriced: string[];
  // Some transfer of the direction is in the rouble sum.
  inPriced: boolean;
  outPriced: boolean;
}

type Totals = Pick<Completeness, 'in_rub' | 'out_rub' | 'missing_rates' | 'groups'>;

export function shownGroups(data: Totals): ShownGroup[] {
  const ins = wholeShares(data.groups.map((g) => g.in_rub), data.in_rub);
  const outs = wholeShares(data.groups.map((g) => g.out_rub), data.out_rub);
  const unrated = new Set(data.missing_rates);
  return data.groups.map((g, i) => {
    const side = (incoming: boolean) => {
      const ops = g.ops.filter((o) => toKopecks(o.amount) > 0n === incoming && toKopecks(o.amount) !== 0n);
      const unpriced = [...new Set(ops.filter((o) => unrated.has(o.currency)).map((o) => o.currency))].sort();
      return { unpriced, priced: ops.some((o) => !unrated.has(o.currency)) };
    };
    const inSide = side(true);
    const outSide = side(false);
    return {
      in: ins[i]!, out: outs[i]!,
      inUnpriced: inSide.unpriced, outUnpriced: outSide.unpriced,
      inPriced: inSide.priced || ins[i]! !== 0n, outPriced: outSide.priced || outs[i]! !== 0n,
    };
  });
}

// "нет курса" in place of a sum that has no rouble figure at all; the priced sum followed by
// "+ нет курса: KZT" for one that mixes both.
export function unpricedNote(unpriced: ReadonlyArray<string>, priced: boolean): string | null {
  if (unpriced.length === 0) return null;
  return priced ? `+ нет курса: ${unpriced.join(', ')}` : 'нет курса';
}
