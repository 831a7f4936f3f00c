// What the commands of statements of any bank take beside their generated records: the day
// formats a mapping may name, and how an import is told what to do.
import type { TypedBalances } from './records';

// The day formats a mapping may name.
export type DateFormat = 'ДД.ММ.ГГГГ' | 'ДД.ММ.ГГ' | 'ГГГГ-ММ-ДД' | 'ДД/ММ/ГГГГ' | 'ММ/ДД/ГГГГ';

// How an import of a table file is told which mapping to take and what to store.
export interface FileImportChoice {
  profile?: string | null;
  balances?: TypedBalances | null;
  accept_unchecked?: boolean;
}
