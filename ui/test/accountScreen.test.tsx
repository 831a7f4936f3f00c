import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AccountScreen } from '../src/account';
import { BooksProvider, type AccountRow, type Overview } from '../src/client';
import { NavigationProvider } from '../src/frame';
import { NoticeProvider } from '../src/notice';
import { mount, unmountAll } from './dom';
import { deferred, settle } from './fakeBridge';
import { account } from './records';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { overview: (): Promise<unknown> => Promise.reject(new Error('нет обзора')) };
  const b = fakeBridge((cmd) => {
    if (cmd === 'overview') return state.overview();
    if (cmd === 'operations') return Promise.resolve({ total: 0, items: [], totals: {} });
    return Promise.resolve([]);
  });
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

const overview = (accounts: AccountRow[]) => ({ today: '2025-05-05', accounts }) as unknown as Overview;

function screen(id: string) {
  return (
    <NavigationProvider>
      <BooksProvider>
        <NoticeProvider>
          <AccountScreen id={id} />
        </NoticeProvider>
      </BooksProvider>
    </NavigationProvider>
  );
}

const accountCalls = () => bridge.calls.filter((c) => ['history', 'operations', 'snapshots'].includes(c.cmd));

beforeEach(() => void bridge.calls.splice(0));
afterEach(unmountAll);

describe('AccountScreen', () => {
  it('waits for the overview, then tells an unknown account without asking for its data', async () => {
    const answer = deferred<unknown>();
    bridge.state.overview = () => answer.promise;
    const root = await mount(screen('lost/1'));
    expect(root.querySelector('.loading')?.textContent).toBe('Загрузка…');
    answer.resolve(overview([account()]));
    await settle();
    expect(root.querySelector('.empty-text')?.textContent).toBe('Счёт не найден');
    expect(accountCalls()).toEqual([]);
  });

  it('asks for a balance in place of one, without a chart, and loads the account from its first day', async () => {
    const tbank = account({ id: 't-bank/schet-1', name: 'Счёт t-bank 1', balance: null, balance_rub: null, as_of: null, data_from: '2024-01-01' });
    bridge.state.overview = () => Promise.resolve(overview([tbank]));
    const root = await mount(screen('t-bank/schet-1'));
    await settle();
    expect(root.querySelector('.account-warning-text')?.textContent).toBe('В выписках этого банка нет остатка — введите его по приложению банка');
    expect(root.querySelector('.account-balance')).toBeNull();
    expect(root.querySelector('.account-chart')).toBeNull();
    expect(root.querySelector('.account-coverage .card-title')?.textContent).toBe('Покрытие выписками');
    expect([...root.querySelectorAll('[role="tab"]')].map((t) => t.textContent)).toEqual(['Операции · 0', 'Выписки · 0', 'Остатки · 0']);
    expect(root.querySelector('.empty-state-title')?.textContent).toBe('Операций нет');
    expect(accountCalls().map((c) => [c.cmd, c.args])).toEqual([
      ['history', { account: 't-bank/schet-1', from: '2024-01-01', to: '2025-05-05' }],
      ['operations', { query: { start: '2024-01-01', end: '2025-05-05', account: 't-bank/schet-1', limit: 300 } }],
      ['snapshots', { account: 't-bank/schet-1' }],
    ]);
  });

  it('shows an archived account without a balance as unknown, with its chart and no status', async () => {
    const closed = account({ id: 'ozon/schet-5', archived: true, balance: null, balance_rub: null, as_of: null });
    bridge.state.overview = () => Promise.resolve(overview([closed]));
    const root = await mount(screen('ozon/schet-5'));
    await settle();
    expect(root.querySelector('.account-balance')?.textContent).toBe('Остаток неизвестен');
    expect(root.querySelector('.account-chart')).not.toBeNull();
    expect(root.querySelector('.account-freshness')).toBeNull();
    expect(root.querySelector('.account-meta .badge')?.textContent).toBe('в архиве');
    expect([...root.querySelectorAll('.page-actions button')].map((b) => b.textContent)).toEqual(['Вернуть из архива']);
  });
});
