// JSON shapes of command arguments and answers. Money is decimal text with two places,
// days are "YYYY-MM-DD" text.
export type Money = string;
export type Day = string;

// ---- arguments ----

export type Edit = { op: string; [field: string]: unknown };

export type BudgetEdit =
  | { kind: 'account'; account: string; role: string; mode: string | null; amount: string | null; payouts: string }
  | { kind: 'item'; name: string; amount: string; payout: string; account: string | null }
  | { kind: 'remove_item'; name: string };

export interface OpsQuery {
  start: Day;
  end: Day;
  account?: string;
  text?: string;
  group?: string;
  category?: string;
  code?: string;
  not_code?: string;
  limit: number;
}

export interface BankAccount {
  id: string;
  name: string;
  kind: string;
  currency: string;
}

// ---- shell ----

export interface SupportedBank { id: string; name: string; document: string }

export interface AboutInfo {
  version: string;
  dev: boolean;
  data_dir: string;
  startup_error: string | null;
  previous_version: string | null;
  banks: SupportedBank[];
}

export interface UpdateInfo { version: string; [field: string]: unknown }
export interface UpdateProgress { downloaded: number; total: number | null }

// ---- views ----

export interface StatementRow {
  from: Day; to: Day; created: string | null; file: string | null; name: string | null;
  imported: string; opening: Money | null; closing: Money | null;
}

export interface AccountRow {
  id: string; name: string; bank: string; bank_name: string; archived: boolean; kind: string;
  currency: string; data_from: Day; data_to: Day; balance: Money | null; balance_rub: Money | null;
  as_of: Day | null; stale: boolean; has_snapshot: boolean; statements: StatementRow[];
}

export interface CurrencyTotal { currency: string; amount: Money; rub: Money | null }
export interface CategorySum { name: string; code: string | null; by_party: boolean; rub: Money }
export interface UntrackedAccount { label: string; bank: string; count: number; in_rub: Money; out_rub: Money }
export interface UntrackedSummary { count: number; in_rub: Money; out_rub: Money; accounts: UntrackedAccount[] }

export interface PeriodSummary {
  income_rub: Money; spending_rub: Money;
  income: CategorySum[]; spending: CategorySum[]; outside: CategorySum[];
  unmatched: number; untracked: UntrackedSummary;
}

export interface OverviewWarning {
  kind: 'no_balance' | 'label_conflict' | 'no_rate' | 'snapshot' | 'gap' | 'stale' | 'unmatched' | 'proposals';
  text: string; account: string | null; from?: Day; to?: Day;
}

export interface Overview {
  today: Day; rates: Record<string, string>; rates_day: Day | null;
  capital_rub: Money | null; capital_complete: boolean; accounts: AccountRow[];
  by_currency: CurrencyTotal[]; period: PeriodSummary;
  unmatched_total: { count: number; since: Day } | null; warnings: OverviewWarning[];
}

export interface Counterpart { account: string; account_name: string; amount: Money; currency: string }

export interface OpRow {
  id: number; day: Day; date: Day; time: string | null; account: string; account_name: string;
  currency: string; amount: Money; amount_rub: Money | null; op_amount: Money | null; op_currency: string | null;
  description: string; title: string; party: string; party_unnamed: boolean; group: string;
  category: string; category_code: string | null; category_manual: boolean; category_party: boolean;
  income_side: boolean; kind: string; card: string; counterpart: Counterpart | null;
  mark: 'refund' | 'cancel' | null; fx_unpaired: boolean;
}

export interface OpsTotals {
  spending_rub: Money; income_rub: Money; neutral_rub: Money;
  spending: number; income: number; neutral: number; approx: boolean; unpriced: number;
}

export interface OpsPage { total: number; items: OpRow[]; totals: OpsTotals }

export interface MonthSummary {
  month: string; start: Day; end: Day; partial: boolean; income_rub: Money; spending_rub: Money;
  outside_rub: Money; unmatched_in_rub: Money; unmatched_out_rub: Money;
}
export interface PartySum { name: string; rub: Money; count: number }
export interface CategoryRow {
  name: string; by_party: boolean; months: Money[]; total: Money; average: Money; top: PartySum[]; rest: PartySum | null;
}
export interface CapitalDay {
  day: Day; rub: Money; missing: string[]; unknown: boolean; by_currency: Array<{ currency: string; amount: Money }>;
}
export interface Analytics {
  start: Day; end: Day; months: MonthSummary[]; spending: CategoryRow[]; income: CategoryRow[];
  capital: CapitalDay[]; missing_rates: string[];
}

export interface OpRef { id: number; date: Day; amount: Money; currency: string; text: string }
export interface TransferGroup {
  account: string; name: string; source: string; bank: boolean; bank_id: string | null; count: number;
  in_rub: Money; out_rub: Money; first: Day; last: Day; ops: OpRef[];
}
export interface CoverageGap { account: string; name: string; from: Day; to: Day }
export interface Completeness {
  start: Day; end: Day; count: number; in_rub: Money; out_rub: Money; missing_rates: string[];
  groups: TransferGroup[]; untracked: UntrackedSummary; gaps: CoverageGap[];
}

export interface BalanceDay { day: Day; balance: Money | null; unknown: boolean }

export interface AliasRow { id: number; pattern: string }
export interface RuleRow { id: number; pattern: string }
export interface DirectoryContract { number: string; kind: string; operations: number; last_day: Day; aliases: AliasRow[] }
export interface DirectoryAccount { folder: string; bank_name: string; name: string; archived: boolean; contracts: DirectoryContract[] }
export interface DirectoryParty {
  id: number; label: string; owner: boolean; incoming: 'income' | 'refund'; category: number | null;
  distribute: boolean; pay_days: string; untracked: boolean; bank: string; operations: number; aliases: AliasRow[];
}
export interface CategoryEntry {
  id: number; name: string; kind: string; code: string | null; rules: RuleRow[]; operations: number; manual: number;
}
export interface CardRow { tail: string; holder: string }
export interface RuleChange { date: Day; account_name: string; amount: Money; currency: string; description: string; from: string }
export interface RulePreview { affected: number; changes: RuleChange[]; manual: number }
export interface ProposalView {
  id: number; created: Day; category: string; pattern: string | null; note: string | null;
  affected: number; changes: RuleChange[]; manual: number; missing: boolean;
}
export interface Directory {
  accounts: DirectoryAccount[]; parties: DirectoryParty[]; categories: CategoryEntry[];
  cards: CardRow[]; proposals: ProposalView[];
}

export interface TakenLabel { label: string; count: number }
export interface SampleOp { id: number; date: Day; title: string; kind: string; amount: Money; currency: string }
export interface MarkPreview { gain: number; already: number; taken: TakenLabel[]; samples: SampleOp[] }
export interface UntrackedPreview extends MarkPreview { regroup: number }
export interface PatternSuggestion { pattern: string; kind: string }

export interface SnapshotRow {
  day: Day; amount: Money; note: string; from_statement: boolean; statements: Money | null; mismatch: Money | null;
}

// ---- imports and the bank connector ----

export interface UnknownContract {
  bank: string; bank_name: string; tail: string; kind: string; currency: string; period_from: Day; period_to: Day;
}
export interface ImportReply {
  file: string; ok: boolean; message: string; account: string | null; added: number; replaced: number;
  known: boolean; snapshot: Day | null; inbox: string | null; unknown: UnknownContract | null;
}
export interface BankJob { account: string; name: string; from: Day; to: Day }
export interface BankEntry { id: string; title: string; state: BankState; jobs: BankJob[]; skipped: string[] }
export type BankState = 'closed' | 'login' | 'ready';

// ---- budget ----

export interface PayPeriod { start: Day; end: Day }
export interface BudgetLine {
  kind: 'expense' | 'other' | 'buffer' | 'savings' | 'item'; name: string; account: string | null;
  mode: 'limit' | 'fixed' | 'on_demand' | null; amount: Money | null; before: Money | null; before_on: Day | null;
  plan: Money | null; fact: Money | null; after: Money | null;
  status: 'done' | 'partial' | 'pending' | 'unknown' | 'stays' | null; remaining: Money | null;
}
export interface PayoutPlan {
  source: string | null; nominal: Day | null; day: Day; salary: Money | null; salary_estimated: boolean;
  income_account: string | null; income_before: Money | null; before_day: Day; available: Money | null;
  fact_to: Day | null; has_params: boolean; lines: BudgetLine[];
}
export interface BudgetAccountRow {
  account: string; name: string; currency: string; role: 'income' | 'savings' | 'expense' | 'none';
  mode: string | null; amount: Money | null; payouts: string; since: Day | null;
}
export interface BudgetItemRow { name: string; amount: Money; payout: string; account: string | null; since: Day }
export interface PayoutSource { party: number; label: string; days: number[] }
export interface Distribution {
  today: Day; current: PayoutPlan | null; next: PayoutPlan; payouts: PayoutPlan[];
  accounts: BudgetAccountRow[]; items: BudgetItemRow[]; sources: PayoutSource[];
}

// ---- investments ----
// Yields, shares and rates are percent numbers, null when absent or not finite.

export interface InvestAccountRow {
  name: string; kind: string; value: Money | null; currency: string | null; day: Day | null;
  synced: string | null; operations: number;
}

export interface BondMetrics {
  coupon_rate: number | null; current_yield: number | null; ytm: number | null; ytc: number | null;
  duration: number | null; // Macaulay, years
  next_coupon: Day | null; next_coupon_amount: Money | null; call_date: Day | null;
  rating: string; risk: string; // "низкий", "средний", "высокий" or empty
  floating: boolean; amortization: boolean; estimated: boolean;
  coupons_year: Money; potential: Money; potential_net: Money;
}

// One bond position held to maturity against sold now.
export interface HoldOutcome {
  paid: Money; received: Money; to_come: Money; total: Money; sell_now: Money;
  xirr: number | null; at_risk: Money;
}
// All bonds together; no amount at risk of its own.
export interface HoldTotals {
  paid: Money; received: Money; to_come: Money; total: Money; sell_now: Money; xirr: number | null;
}

// `quantity` is decimal text; `value` is quantity × (price + nkd).
export interface PositionRow {
  uid: string; account: string; ticker: string; name: string; kind: string; quantity: string;
  price: Money | null; nkd: Money | null; average: Money | null; value: Money;
  expected_yield: Money | null; currency: string; maturity: Day | null;
  bond: BondMetrics | null; hold: HoldOutcome | null;
}

export interface BondSummary {
  bonds_value: Money; ytm: number | null; inflation: number | null; key_rate: number | null;
  macro_month: string | null; // "YYYY-MM"
  coupons_year: Money; coupons_year_net: Money; potential: Money; potential_net: Money;
  horizon: Day | null; estimated: boolean;
}

// `month` is "YYYY-MM" by month and "YYYY" by year.
export interface CouponMonth { month: string; coupons: Money; principal: Money }

export interface IisOutcome {
  contributed: Money; refunds: Money; value_end: Money; income: Money;
  xirr_with: number | null; xirr_without: number | null;
}
export interface IisTerm {
  end: Day; rate: number | null; value_now: Money; as_is: IisOutcome; full: IisOutcome; early_cost: Money;
}
export interface IisAccountRow {
  account: string; opened: Day; year: number; contributed: Money; base: Money; left: Money;
  refund: Money; refund_more: Money; gross: Money; exempt_from: Day | null; term: number | null;
  full_term: IisTerm | null;
}

// `label` is the account's name, or "Всего" for all accounts together.
export interface InvestResult {
  label: string; invested: Money; withdrawn: Money; value: Money; coupons: Money; dividends: Money;
  taxes: Money; fees: Money; price: Money; total: Money; total_pct: number | null; xirr: number | null;
  since: Day | null; day: Day | null;
}

export interface StructureItem { label: string; value: Money; share: number | null }
export interface StructureBlock { title: string; bonds: boolean; items: StructureItem[] }

export interface IssuerRisk {
  issuer: string; state: boolean; value: Money; share: number | null; at_risk: Money; to_come: Money;
  rating: string; risk: string;
}

export interface InvestAnalytics {
  summary: BondSummary | null; months: CouponMonth[]; years: CouponMonth[]; iis: IisAccountRow[];
  results: InvestResult[]; structure: StructureBlock[]; warnings: string[]; hold: HoldTotals | null;
  risk: IssuerRisk[];
}

export interface InvestHistoryDay { day: Day; value: Money; cash: Money; securities: Money; invested: Money }

export interface InvestView {
  connected: boolean; token_place: string;
  // Why it is not known whether a token is stored (the system's secret store cannot be read).
  token_unknown: string | null;
  accounts: InvestAccountRow[]; as_of: Day | null;
  positions: PositionRow[]; analytics: InvestAnalytics; history: InvestHistoryDay[];
}

// A payment still due to the whole position: `kind` is "купон", "амортизация" or "погашение".
export interface BondFlow { date: Day; kind: string; amount: Money; estimated: boolean }
// `kind` is the broker's operation type; `payment` is signed.
export interface BondTrade { day: Day; kind: string; quantity: number; price: Money | null; payment: Money }
// The position's clean value on a day.
export interface PricePoint { day: Day; value: Money }

export interface BondCard {
  sector: string; nominal: Money | null; coupons_per_year: number; subordinated: boolean; qualified: boolean;
  flows: BondFlow[]; trades: BondTrade[]; // newest first
  coupons_received: Money; path: PricePoint[]; hold: HoldOutcome | null;
  value_clean: Money | null; cost_clean: Money | null;
}

// ---- taxes ----

// One tax the user declares or pays himself.
export interface SelfPayItem { what: string; how: string; due: Day; amount: Money }

// `next_rate`, `threshold`, `from_month` and `payout_drop` are null together at the top
// rate; `from_month` and `payout_drop` also when the year ends below `threshold`.
export interface SalaryForecast {
  sample_month: Day; monthly_net: Money; monthly_gross: Money; rate: number;
  next_rate: number | null; threshold: Money | null; from_month: Day | null;
  payout_drop: Money | null; year_end_gross: Money;
}

// `exempt`, `interest_base` and `interest_tax` are null when the year has no tax-free
// interest amount.
export interface TaxYearReport {
  year: number; as_of: Day;
  salary_net: Money; salary_gross: Money; salary_tax: Money; salary_rate: number;
  foreign_interest: Money; foreign_tax: Money; russian_interest: Money;
  exempt: Money | null; interest_base: Money | null;
  coupons: Money; dividends: Money; broker_withheld: Money;
  interest_tax: Money | null; invest_rate: number;
  iis_coupons: Money; iis_contributed: Money; iis_refund: Money;
  self_pay: SelfPayItem[]; self_pay_total: Money;
  forecast: SalaryForecast | null; total: Money; notes: string[];
}
