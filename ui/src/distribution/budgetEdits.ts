// The edits the budget settings send, built from the dialogs' fields as typed.
import type { BudgetAccountRow, BudgetEdit } from '../client/records';

export type Role = BudgetAccountRow['role'];
export type Mode = 'limit' | 'fixed' | 'on_demand';

export interface AccountForm {
  role: Role;
  mode: Mode;
  amount: string;
  schedule: string;
}

export function showsAmount(form: Pick<AccountForm, 'role' | 'mode'>): boolean {
  return form.role === 'income' || (form.role === 'expense' && form.mode !== 'on_demand');
}

export function accountEdit(account: string, form: AccountForm): BudgetEdit {
  const expense = form.role === 'expense';
  return {
    kind: 'account',
    account,
    role: form.role,
    mode: expense ? form.mode : null,
    amount: showsAmount(form) ? form.amount : null,
    payouts: expense ? form.schedule : 'all',
  };
}

// The day of month keeps only digits, two at most.
export function dayDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, 2);
}
