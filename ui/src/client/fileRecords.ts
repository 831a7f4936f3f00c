// The shapes of the commands that read statements of any bank: a file's preview, the saved
// column mappings (profiles), and what an import of such a file answers besides a PDF's.
import type { Day, ImportReply, Money, StatementRow } from './records';

// How far a statement could be checked, best first.
export type StatementLevel = 'printed' | 'balance' | 'joined' | 'typed' | 'none';

export type FileEncoding = 'utf-8' | 'utf-16' | 'windows-1251' | 'cp866' | 'koi8-r';
export type FileDelimiter = ';' | ',' | '\t' | '|';
export type DateFormat = 'ДД.ММ.ГГГГ' | 'ДД.ММ.ГГ' | 'ГГГГ-ММ-ДД' | 'ДД/ММ/ГГГГ' | 'ММ/ДД/ГГГГ';
export type DecimalMark = ',' | '.';
export type AmountSign = 'as_is' | 'inverted';

// Columns by their 0-based place in the table as the preview shows it.
export interface ProfileColumns {
  date: number | null;
  time: number | null;
  book_date: number | null;
  amount: number | null;
  debit: number | null;
  credit: number | null;
  direction: number | null;
  currency: number | null;
  op_amount: number | null;
  op_currency: number | null;
  description: number[];
  counterparty: number | null;
  mcc: number | null;
  card: number | null;
  balance: number | null;
  id: number | null;
  status: number | null;
  account: number | null;
}

// A cell above the header: [row, column].
export type Cell = [number, number];

export interface ProfileTotals {
  opening: Cell | null;
  closing: Cell | null;
  income: Cell | null;
  spending: Cell | null;
  period_from: Cell | null;
  period_to: Cell | null;
}

export interface FileProfile {
  name: string;
  bank: string;
  format: 'csv' | 'xlsx';
  header: string[];
  // Made by the program; what the page sends is ignored.
  signature?: string;
  encoding: FileEncoding | null;
  delimiter: FileDelimiter | null;
  sheet?: string | null;
  header_row: number;
  columns: ProfileColumns;
  date_format: DateFormat;
  decimal_mark: DecimalMark;
  amount_sign: AmountSign;
  outgoing: string[];
  skip: string[];
  pending: string[];
  account_number: string | null;
  currency: string | null;
  totals: ProfileTotals;
}

export interface PreviewOperation {
  date: Day;
  amount: Money;
  description: string;
}

export interface PreviewStatement {
  account_number: string | null;
  currency: string | null;
  period_from: Day | null;
  period_to: Day | null;
  opening: Money | null;
  closing: Money | null;
  level: StatementLevel | null;
  operations: number;
  skipped: number;
  pending: number;
  first: PreviewOperation[];
}

export interface FilePreview {
  format: string;
  encoding: string | null;
  delimiter: string | null;
  rows: string[][];
  header: string[] | null;
  sheets?: string[];
  profiles: string[];
  statement: PreviewStatement | null;
  problems: string[];
}

// The balances a user typed from the bank's app, as money texts.
export interface TypedBalances {
  opening: Money;
  closing: Money;
}

// What one import answers about a statement of any bank besides a PDF's reply.
export type FileImportReply = ImportReply & {
  level?: StatementLevel | null;
  skipped?: number;
  pending?: number;
  folder?: string | null;
};

export type CheckedStatementRow = StatementRow & {
  id?: number;
  level?: StatementLevel | null;
  bank_name?: string;
};

// How an import of a table file is told which mapping to take and what to store.
export interface FileImportChoice {
  profile?: string | null;
  balances?: TypedBalances | null;
  accept_unchecked?: boolean;
}
