// What the commands of statements of any bank take beside their generated records: the day
// formats a mapping may name, a workbook's sheets, and how an import is told what to do.
import type { FilePreview, TypedBalances } from './records';

// The day formats a mapping may name.
export type DateFormat = 'ДД.ММ.ГГГГ' | 'ДД.ММ.ГГ' | 'ГГГГ-ММ-ДД' | 'ДД/ММ/ГГГГ' | 'ММ/ДД/ГГГГ';

// A workbook's preview names its sheets as well (the spreadsheet reader answers them).
export type SheetsPreview = FilePreview & { sheets?: string[] };

// How an import of a table file is told which mapping to take and what to store.
export interface FileImportChoice {
  profile?: string | null;
  balances?: TypedBalances | null;
  accept_unchecked?: boolean;
}
