// One method a command, named after it; the client checks and converts nothing itself.
// The arguments and answers are typed by the command table (commands.ts, generated).
import { call } from './bridge';
import type { FileImportChoice } from './fileRecords';
import type { BankAccount, BudgetEdit, Day, Edit, ExportFormat, FileProfile, OpsQuery, TypedBalances } from './records';

// The most bytes a statement file may hold: the program refuses a larger one, so the page
// does not read it at all.
export const MAX_STATEMENT_BYTES = 50 * 1024 * 1024;

// A statement travels as a JSON array of its bytes; a file past a statement's size is
// refused by its size before a byte of it is read.
async function fileBytes(file: File): Promise<number[]> {
  if (file.size > MAX_STATEMENT_BYTES) throw `${isPdfName(file.name) ? 'PDF' : 'файл'} не открывается: ${file.name}: файл больше 50 МиБ`;
  return Array.from(new Uint8Array(await file.arrayBuffer()));
}

export function isPdfName(name: string): boolean {
  return name.toLowerCase().endsWith('.pdf');
}

// Only the keys that are set go out: an absent key is the command's default.
function choiceArgs(choice: FileImportChoice): { profile?: string; balances?: TypedBalances; accept_unchecked?: boolean } {
  const out: { profile?: string; balances?: TypedBalances; accept_unchecked?: boolean } = {};
  if (choice.profile) out.profile = choice.profile;
  if (choice.balances) out.balances = choice.balances;
  if (choice.accept_unchecked) out.accept_unchecked = true;
  return out;
}

export const api = {
  about: () => call('about', {}),
  updateCheck: () => call('update_check', {}),
  updateInstall: () => call('update_install', {}),

  overview: (start: Day, end: Day) => call('overview', { start, end }),
  analytics: (start: Day, end: Day) => call('analytics', { start, end }),
  completeness: () => call('completeness', {}),
  history: (account: string, from: Day, to: Day) => call('history', { account, from, to }),
  operations: (query: OpsQuery) => call('operations', { query }),
  // The accounts' statements that reach into a range wider than the overview's period;
  // one account's when named.
  statements: (account: string | null, start: Day, end: Day) => call('statements', { account, start, end }),

  // A statement of any kind; a table file may name its mapping, typed balances, or be
  // stored unchecked.
  // With the key a preview kept the file by, the key goes in place of the bytes.
  importPdf: async (file: File, choice: FileImportChoice = {}, key: string | null = null) =>
    call('import_pdf', key !== null
      ? { name: file.name, file: key, ...choiceArgs(choice) }
      : { name: file.name, data: await fileBytes(file), ...choiceArgs(choice) }),
  adoptPdf: (inbox: string, folder: string | null, name: string, choice: FileImportChoice = {}) =>
    call('adopt_pdf', { inbox, folder, name, ...choiceArgs(choice) }),
  // The file's first rows as read, and with a profile what it would store; writes nothing.
  // The answer's `file` is the key the program keeps the file by: sent in place of the file,
  // its bytes do not travel again.
  filePreview: async (file: File | string, profile: FileProfile | null) =>
    call('file_preview', typeof file === 'string'
      ? { file, ...(profile ? { profile } : {}) }
      : { name: file.name, data: await fileBytes(file), ...(profile ? { profile } : {}) }),
  fileProfiles: () => call('file_profiles', {}),
  fileProfileSave: (profile: FileProfile) => call('file_profile_save', { profile }),
  fileProfileDelete: (name: string) => call('file_profile_delete', { name }),
  // The mapping written to a file where the user chooses; null when the dialog was closed.
  fileProfileExport: (name: string) => call('file_profile_export', { name }),
  // The original of the last statement the mapping read; null when none is kept.
  fileProfileLastFile: (name: string) => call('file_profile_last_file', { name }),
  statementCheck: (id: number, balances: TypedBalances) => call('statement_check', { id, balances }),
  // A statement of a bank file deleted, its original back in the inbox; the last one deleted brought back.
  statementDelete: (id: number) => call('statement_delete', { id }),
  statementRestore: (id: number) => call('statement_restore', { id }),

  banks: () => call('banks', {}),
  bankOpen: (id: string) => call('bank_open', { id }),
  bankClose: (id: string) => call('bank_close', { id }),
  bankFetch: (id: string) => call('bank_fetch', { id }),
  bankFetchGap: (id: string, account: string, from: Day, to: Day) =>
    call('bank_fetch_gap', { id, account, from, to }),
  bankAccounts: (id: string) => call('bank_accounts', { id }),
  // The whole record goes back as the bank's page listed it, not its id.
  bankFetchAccount: (id: string, account: BankAccount, from: Day) =>
    call('bank_fetch_account', { id, account, from }),

  distribution: () => call('distribution', {}),
  payPeriods: () => call('pay_periods', {}),
  editBudget: (edit: BudgetEdit) => call('budget_edit', { edit }),

  directory: () => call('directory', {}),
  editRegistry: (edit: Edit) => call('registry_edit', { edit }),
  markSuggest: (id: number) => call('mark_suggest', { id }),
  markPreview: (label: string, pattern: string) => call('mark_preview', { label, pattern }),
  untrackedSuggest: (ids: number[]) => call('untracked_suggest', { ids }),
  untrackedPreview: (label: string, pattern: string) =>
    call('untracked_preview', { label, pattern }),
  categoryRulePreview: (category: number, pattern: string) =>
    call('category_rule_preview', { category, pattern }),

  setSnapshot: (account: string, dayIso: Day, amount: string, note: string) =>
    call('set_snapshot', { account, dayIso, amount, note }),
  snapshots: (account: string) => call('snapshots', { account }),
  deleteSnapshot: (account: string, dayIso: Day) => call('delete_snapshot', { account, dayIso }),

  invest: () => call('invest', {}),
  investToken: (token: string | null) => call('invest_token', { token }),
  investSync: () => call('invest_sync', {}),
  investBond: (uid: string) => call('invest_bond', { uid }),
  taxYear: (year: number) => call('tax_year', { year }),
  openLink: (key: string) => call('open_link', { key }),
  // The program asks where to save; null when the user closed its dialog.
  exportBooks: (format: ExportFormat, query: OpsQuery | null) => call('export_books', { format, query }),
};

export type Api = typeof api;
