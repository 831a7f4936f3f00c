// The accounts script in a faked page.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { NO_ANSWER, Page, json, text } from './page.mjs';

const LIST_URL = 'https://bank.test/api/common/v1/accounts_light_ib?appName=supreme&sessionid=abc';
const PAYLOAD = [
  { id: '5012345678', name: 'Зарплатный', accountType: 'Current', status: 'NORM', currency: { name: 'RUB' } },
  { id: 5012345679, name: 'Копилка', accountType: 'Saving', status: 'NORM', moneyAmount: { currency: { name: 'USD' } } },
  { id: '5012345680', accountType: 'Saving', status: 'NORM' },
  { id: '5012345681', name: 'Закрытый', accountType: 'Current', status: 'CLOSED', currency: { name: 'RUB' } },
  { id: '5012345682', name: 'Кредитка', accountType: 'Credit', status: 'NORM', currency: { name: 'RUB' } },
];
const LISTED = [
  { id: '5012345678', name: 'Зарплатный', kind: 'Current', currency: 'RUB' },
  { id: '5012345679', name: 'Копилка', kind: 'Saving', currency: 'USD' },
  { id: '5012345680', name: '', kind: 'Saving', currency: '' },
];

// `loadAt`: when the main page requests its list (ms), or never when null.
async function runQuery(reply, loadAt = 0) {
  const page = new Page(reply);
  const other = 'https://bank.test/api/common/v1/session';
  page.resources.push(other);
  if (loadAt === 0) page.resources.push(LIST_URL);
  else if (loadAt !== null) page.sandbox.setTimeout(() => page.resources.push(LIST_URL), loadAt);
  assert.equal(page.inject('accounts.js'), true);
  await page.runUntil(() => page.sandbox.__korvelinQuery.done);
  return { page, state: page.object('__korvelinQuery') };
}

test('the list is repeated at the very URL and filtered', async () => {
  const { page, state } = await runQuery(() => json({ resultCode: 'OK', payload: PAYLOAD }));
  assert.deepEqual(state, { done: true, value: LISTED, error: null });
  assert.equal(page.requests.length, 1);
  assert.equal(page.requests[0].url, LIST_URL);
  assert.equal(page.requests[0].init.method, 'GET');
  assert.equal(page.requests[0].init.credentials, 'include');
  assert.equal(page.requests[0].init.headers, undefined);
});

test('a list the page loads later is found on a later look', async () => {
  const { page, state } = await runQuery(() => json({ resultCode: 'OK', payload: PAYLOAD }), 5000);
  assert.deepEqual(state.value, LISTED);
  assert.equal(page.requests[0].at, 5000); // the 11th look: at once, then ten more 500 ms apart
});

test('no list within 20 s asks for a new login', async () => {
  const { page, state } = await runQuery(() => json({ resultCode: 'OK', payload: [] }), null);
  assert.deepEqual(state, { done: true, value: null, error: 'главная страница банка не загрузила список счетов — войдите заново' });
  assert.equal(page.now, 20000);
  assert.equal(page.requests.length, 0);
});

test('failures of the list request', async () => {
  const cases = [
    { reply: () => json({ resultCode: 'ERROR' }), error: 'Т-Банк не отдал список счетов: ERROR' },
    { reply: () => json({ resultCode: 'OK' }), value: [] },
    { reply: () => text('', 401), error: 'нет входа в Т-Банк — войдите в окне банка' },
    { reply: () => text('', 403), error: 'нет входа в Т-Банк — войдите в окне банка' },
    { reply: () => json({ resultCode: 'OK', payload: [] }, 500), value: [] },
  ];
  for (const c of cases) {
    const { state } = await runQuery(c.reply);
    assert.deepEqual(state, { done: true, value: c.value ?? null, error: c.error ?? null }, JSON.stringify(c));
  }
  for (const reply of [() => text('<html>'), () => NO_ANSWER]) {
    const { state } = await runQuery(reply);
    assert.equal(state.done, true);
    assert.equal(state.value, null);
    assert.ok(state.error.length > 0);
  }
});
