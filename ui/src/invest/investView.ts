// What the investments screen decides from one `invest` answer: its tabs, the total tile's
// row, the sums it shows and the largest risk. Money is added in kopecks.
import type { CouponMonth, InvestHistoryDay, InvestResult, InvestView, IssuerRisk } from '../client/records';
import { fromKopecks, toKopecks } from '../format/money';

export type InvestTab = 'bonds' | 'result' | 'iis' | 'risks' | 'positions';

export interface InvestTabEntry {
  value: InvestTab;
  label: string;
}

// In this order, each only when there is something to show in it.
export function investTabs(view: InvestView): InvestTabEntry[] {
  const a = view.analytics;
  const all: Array<InvestTabEntry & { shown: boolean }> = [
    { value: 'bonds', label: 'Облигации', shown: a.summary !== null || a.hold !== null },
    { value: 'result', label: 'Результат', shown: a.results.length > 0 || view.history.length > 1 },
    { value: 'iis', label: 'ИИС', shown: a.iis.length > 0 },
    { value: 'risks', label: 'Риски', shown: a.structure.length > 0 || a.risk.length > 0 },
    { value: 'positions', label: 'Позиции', shown: view.positions.length > 0 },
  ];
  return all.filter((t) => t.shown).map(({ value, label }) => ({ value, label }));
}

// The stored tab while it is shown, else the first; null without tabs.
export function shownTab(tabs: ReadonlyArray<InvestTabEntry>, stored: string): InvestTab | null {
  return tabs.find((t) => t.value === stored)?.value ?? tabs[0]?.value ?? null;
}

// The row for all accounts, or the only account's row.
export function totalResult(results: ReadonlyArray<InvestResult>): InvestResult | null {
  return results.find((r) => r.label === 'Всего') ?? (results.length === 1 ? results[0]! : null);
}

export function yearTotal(row: CouponMonth): string {
  return fromKopecks(toKopecks(row.coupons) + toKopecks(row.principal));
}

// What the portfolio made on a day beyond the money put in.
export function overInvested(day: InvestHistoryDay): string {
  return fromKopecks(toKopecks(day.value) - toKopecks(day.invested));
}

// The non-state issuer that would cost most today; the first of equals.
export function largestRisk(risk: ReadonlyArray<IssuerRisk>): IssuerRisk | null {
  let top: IssuerRisk | null = null;
  for (const r of risk) {
    if (r.state) continue;
    if (top === null || toKopecks(r.at_risk) > toKopecks(top.at_risk)) top = r;
  }
  return top;
}
