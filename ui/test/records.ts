// Records for interface tests, as the commands send them, with the fields a test names.
import type { AccountRow, OpRow } from '../src/client/records';

export function account(over: Partial<AccountRow> = {}): AccountRow {
  return {
    id: 'tbank/1', name: 'Текущий', bank: 'tbank', bank_name: 'Т-Банк', archived: false, kind: 'current',
    currency: 'RUB', data_from: '2023-01-01', data_to: '2024-03-01', balance: '1500.00', balance_rub: '1500.00',
    as_of: '2024-03-01', stale: false, has_snapshot: false, unchecked: false, printed_closing: null, printed_on: null, statements: [], ...over,
  };
}

export function op(over: Partial<OpRow> = {}): OpRow {
  return {
    id: 1, day: '2024-05-31', date: '2024-05-31', time: null, account: 'tbank/1', account_name: 'Текущий',
    currency: 'RUB', amount: '-100.00', amount_rub: '-100.00', op_amount: null, op_currency: null,
    description: 'Оплата', title: 'Оплата', party: '', party_unnamed: false, group: 'трата',
    category: 'Супермаркеты', category_code: null, category_manual: false, category_party: false,
    income_side: false, kind: '', kind_caption: '', card: '', counterpart: null, mark: null, fx_unpaired: false, ...over,
  };
}
