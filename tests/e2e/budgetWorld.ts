// The small world with a budget, set up on 1 April 2025 as a user would: the employer's
// payouts on the 5th and the 20th, an income account with a buffer, savings and one
// expense account with a limit.
import { expect } from 'vitest';
import { builtStand, makeWorld, type WorldExtras } from './backend';

export const budgetEntries = [
  ['registry_edit', { edit: { op: 'set_source', party: 2, distribute: true, days: '5, 20' } }],
  ['budget_edit', { edit: { kind: 'account', account: 't-bank/schet-1', role: 'income', mode: null, amount: '20000', payouts: 'all' } }],
  ['budget_edit', { edit: { kind: 'account', account: 'alfa/schet-2', role: 'savings', mode: null, amount: null, payouts: 'all' } }],
  ['budget_edit', { edit: { kind: 'account', account: 'sber/schet-3', role: 'expense', mode: 'limit', amount: '10000', payouts: 'all' } }],
] as const;

export async function budgetWorld(dir: string, extras: WorldExtras = {}): Promise<void> {
  await makeWorld('small', dir, extras);
  const stand = builtStand(dir, { today: '2025-04-01' });
  try {
    for (const [cmd, args] of budgetEntries) expect(await stand.invoke(cmd, args), cmd).not.toHaveProperty('err');
  } finally {
    await stand.close();
  }
}
