// One method a command, named after it; the client checks and converts nothing itself.
import { call } from './bridge';
import type {
  AboutInfo, Analytics, BalanceDay, BankAccount, BankEntry, BondCard, BudgetEdit, Completeness, Day,
  Directory, Distribution, Edit, ImportReply, InvestView, MarkPreview, OpsPage, OpsQuery, Overview,
  PatternSuggestion, PayPeriod, RulePreview, SnapshotRow, TaxYearReport, UntrackedPreview, UpdateInfo,
} from './records';

// A statement travels as a JSON array of its bytes.
async function fileBytes(file: Blob): Promise<number[]> {
  return Array.from(new Uint8Array(await file.arrayBuffer()));
}

export const api = {
  about: () => call<AboutInfo>('about', {}),
  updateCheck: () => call<UpdateInfo | null>('update_check', {}),
  updateInstall: () => call<null>('update_install', {}),

  overview: (start: Day, end: Day) => call<Overview>('overview', { start, end }),
  analytics: (start: Day, end: Day) => call<Analytics>('analytics', { start, end }),
  completeness: () => call<Completeness>('completeness', {}),
  history: (account: string, from: Day, to: Day) => call<BalanceDay[]>('history', { account, from, to }),
  operations: (query: OpsQuery) => call<OpsPage>('operations', { query }),

  importPdf: async (file: File) => call<ImportReply>('import_pdf', { name: file.name, data: await fileBytes(file) }),
  adoptPdf: (inbox: string, folder: string | null, name: string) =>
    call<ImportReply>('adopt_pdf', { inbox, folder, name }),

  banks: () => call<BankEntry[]>('banks', {}),
  bankOpen: (id: string) => call<null>('bank_open', { id }),
  bankClose: (id: string) => call<null>('bank_close', { id }),
  bankFetch: (id: string) => call<ImportReply[]>('bank_fetch', { id }),
  bankFetchGap: (id: string, account: string, from: Day, to: Day) =>
    call<ImportReply>('bank_fetch_gap', { id, account, from, to }),
  bankAccounts: (id: string) => call<BankAccount[]>('bank_accounts', { id }),
  // The whole record goes back as the bank's page listed it, not its id.
  bankFetchAccount: (id: string, account: BankAccount, from: Day) =>
    call<ImportReply>('bank_fetch_account', { id, account, from }),

  distribution: () => call<Distribution>('distribution', {}),
  payPeriods: () => call<PayPeriod[]>('pay_periods', {}),
  editBudget: (edit: BudgetEdit) => call<null>('budget_edit', { edit }),

  directory: () => call<Directory>('directory', {}),
  editRegistry: (edit: Edit) => call<Edit | null>('registry_edit', { edit }),
  markSuggest: (id: number) => call<PatternSuggestion[]>('mark_suggest', { id }),
  markPreview: (label: string, pattern: string) => call<MarkPreview>('mark_preview', { label, pattern }),
  untrackedSuggest: (ids: number[]) => call<PatternSuggestion[]>('untracked_suggest', { ids }),
  untrackedPreview: (label: string, pattern: string) =>
    call<UntrackedPreview>('untracked_preview', { label, pattern }),
  categoryRulePreview: (category: number, pattern: string) =>
    call<RulePreview>('category_rule_preview', { category, pattern }),

  setSnapshot: (account: string, dayIso: Day, amount: string, note: string) =>
    call<null>('set_snapshot', { account, dayIso, amount, note }),
  snapshots: (account: string) => call<SnapshotRow[]>('snapshots', { account }),
  deleteSnapshot: (account: string, dayIso: Day) => call<null>('delete_snapshot', { account, dayIso }),

  invest: () => call<InvestView>('invest', {}),
  investToken: (token: string | null) => call<null>('invest_token', { token }),
  investSync: () => call<string>('invest_sync', {}),
  investBond: (uid: string) => call<BondCard>('invest_bond', { uid }),
  taxYear: (year: number) => call<TaxYearReport>('tax_year', { year }),
  openLink: (key: string) => call<null>('open_link', { key }),
};

export type Api = typeof api;
