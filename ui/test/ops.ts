// Operation rows for interface tests, as the operations command sends them.
import type { OpRow } from '../src/client/records';

export function op(over: Partial<OpRow> = {}): OpRow {
  return {
    id: 1, day: '2024-05-31', date: '2024-05-31', time: null, account: 'tbank/1', account_name: 'Текущий',
    currency: 'RUB', amount: '-100.00', amount_rub: '-100.00', op_amount: null, op_currency: null,
    description: 'Оплата', title: 'Оплата', party: '', party_unnamed: false, group: 'трата',
    category: 'Супермаркеты', category_code: null, category_manual: false, category_party: false,
    income_side: false, kind: '', card: '', counterpart: null, mark: null, fx_unpaired: false, ...over,
  };
}
