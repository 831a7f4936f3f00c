import { useEffect } from 'preact/hooks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BooksProvider, type Overview } from '../src/client';
import { NavigationProvider, useNavigation, type Route } from '../src/frame';
import { OverviewView, type FirstStartProps } from '../src/overview';
import { byAccount } from '../src/overview/attention';
import { act } from 'preact/test-utils';
import { byText, click, flush, mount, unmountAll } from './dom';
import { settle } from './fakeBridge';
import { account, op } from './records';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = {
    overview: (): Promise<unknown> => Promise.reject(new Error('нет обзора')),
    operations: (): Promise<unknown> => Promise.reject(new Error('нет операций')),
  };
  const b = fakeBridge((cmd) => (cmd === 'overview' ? state.overview() : cmd === 'operations' ? state.operations() : Promise.resolve(null)));
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

const NB = '\u00a0';
const cny = account({
  id: 'alfa/schet-8', name: 'Валютный CNY 8', bank: 'alfa', bank_name: 'Альфа-Банк', currency: 'CNY',
  data_from: '2024-01-12', data_to: '2025-04-12', balance: null, balance_rub: null, as_of: null, stale: true,
});

const world = (over: Partial<Overview> = {}): Overview => ({
  today: '2025-05-05', rates: { CNY: '12.9915' }, rates_day: '2025-04-30', capital_rub: '1000.00', capital_complete: false,
  accounts: [cny], by_currency: [{ currency: 'CNY', amount: '0.00', rub: '0.00' }],
  period: {
    start: '2025-05-01', end: '2025-05-31', income_rub: '0.00', spending_rub: '600.00', income: [],
    spending: [
      { name: 'Супермаркеты', code: null, by_party: false, rub: '700.00' },
      { name: 'Ничего', code: null, by_party: false, rub: '0.00' },
      { name: 'Магазин 3', code: null, by_party: true, rub: '-100.00' },
    ],
    outside_rub: '0.00', outside: [], unmatched: 0, untracked: { count: 0, in_rub: '0.00', out_rub: '0.00', accounts: [] },
  },
  unmatched_total: null,
  warnings: [
    { kind: 'gap', text: 'Валютный CNY 8: нет выписок за 01.04–11.04.2025', account: 'alfa/schet-8', from: '2025-04-01', to: '2025-04-11' },
    { kind: 'no_balance', text: 'нет остатка', account: 'lost/1' },
    { kind: 'no_balance', text: 'без счёта', account: null },
  ],
  ...over,
});

const routes: Route[] = [];
function RouteSpy() {
  const { route, visit } = useNavigation();
  useEffect(() => {
    if (visit > 0) routes.push(route);
  }, [visit]);
  return null;
}

// A first-start panel with buttons for what the real one reports.
function FirstStartStub({ accounts, onChanged, onDone }: FirstStartProps) {
  return (
    <div class="first-stub">
      <span class="first-accounts">{accounts.length}</span>
      <button onClick={onChanged}>загружено</button>
      <button onClick={onDone}>к обзору</button>
    </div>
  );
}

async function mountScreen() {
  const root = await mount(
    <NavigationProvider>
      <BooksProvider>
        <RouteSpy />
        <OverviewView firstStart={FirstStartStub} />
      </BooksProvider>
    </NavigationProvider>,
  );
  // The overview lands first; the cards it brings start their own loads after it.
  await flush();
  await act(() => settle());
  await flush();
  return root;
}

const calls = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd);

beforeEach(() => {
  routes.length = 0;
  bridge.calls.length = 0;
  bridge.state.overview = () => Promise.resolve(world());
  bridge.state.operations = () => Promise.resolve({ total: 1, items: [op({ id: 7, date: '2025-04-30', account: 'alfa/schet-8' })], totals: {} });
});
afterEach(unmountAll);

describe('overview navigation', () => {
  it('opens the feed filtered by a bar\'s category and group', async () => {
    const root = await mountScreen();
    const card = byText(root, '.card-title', 'Траты по категориям')!.closest('.card')!;
    await click(byText(card, '.bar-list-label', 'Супермаркеты')!.closest('button'));
    expect(routes).toEqual([{ page: 'feed', filter: { group: 'трата', category: 'Супермаркеты' } }]);
  });

  it('shows a negative category as a line under the bars, which opens the feed too, and no zero one', async () => {
    const root = await mountScreen();
    const card = byText(root, '.card-title', 'Траты по категориям')!.closest('.card')!;
    expect([...card.querySelectorAll('.bar-list-label')].map((l) => l.textContent)).toEqual(['Супермаркеты']);
    const line = card.querySelector('.category-reducing')!;
    expect(line.textContent).toBe(`Магазин 3 · по стороне — уменьшает итог\u2212100${NB}₽`);
    await click(line);
    expect(routes).toEqual([{ page: 'feed', filter: { group: 'трата', category: 'Магазин 3' } }]);
    const income = byText(root, '.card-title', 'Поступления')!.closest('.card')!;
    expect(income.querySelector('.chart-empty')!.textContent).toBe('Нет операций за период');
  });

  it('opens the gap of a gap link in completeness, and accounts from the other links', async () => {
    const root = await mountScreen();
    await click(byText(root, 'button', 'Ещё 1'));
    const gap = root.querySelector('[data-kind="gap"]')!;
    expect(gap.textContent).toBe('Пропуск между выписками: Валютный CNY 8 1–11 апреля');
    await click(byText(gap, 'button', 'Валютный CNY 8'));
    expect(routes).toEqual([{ page: 'completeness', gap: { account: 'alfa/schet-8', from: '2025-04-01', to: '2025-04-11' } }]);

    // An account not in the books shows its folder; a warning without one gives a dead link.
    const links = [...root.querySelectorAll('[data-kind="no_balance"] .link-button')];
    expect(links.map((l) => l.textContent)).toEqual(['lost/1', '']);
    await click(links[0]);
    await click(links[1]);
    expect(routes.slice(1)).toEqual([{ page: 'account', id: 'lost/1' }]);
  });

  it('names an account that several warnings name once, with their count', async () => {
    const mismatches = Array.from({ length: 15 }, (_, i): Overview['warnings'][number] => (
      { kind: 'snapshot', text: `Валютный CNY 8: остаток на ${i + 1}.03 расходится`, account: 'alfa/schet-8' }));
    bridge.state.overview = () => Promise.resolve(world({
      warnings: [...mismatches, { kind: 'snapshot', text: 'нет остатка', account: 'lost/1' }],
    }));
    const root = await mountScreen();
    const line = root.querySelector('[data-kind="snapshot"]')!;
    expect(line.textContent).toBe('Ручной остаток расходится с операциями: Валютный CNY 8 · 15, lost/1');
    const links = [...line.querySelectorAll('.link-button')];
    expect(links.map((l) => l.textContent)).toEqual(['Валютный CNY 8', 'lost/1']);
    await click(links[0]);
    expect(routes).toEqual([{ page: 'account', id: 'alfa/schet-8' }]);
  });

  it('keeps the text of every warning an account link stands for', () => {
    const w = (text: string, account: string | null): Overview['warnings'][number] => ({ kind: 'snapshot', text, account });
    const entries = byAccount([w('на 1.03', 'a'), w('без счёта', null), w('на 2.03', 'a'), w('на 5.03', 'b')]);
    expect(entries.map(({ first, count, texts }) => [first.account, count, texts])).toEqual([
      ['a', 2, ['на 1.03', 'на 2.03']],
      [null, 1, ['без счёта']],
      ['b', 1, ['на 5.03']],
    ]);
  });

  it('counts the warnings the overview left out of its period beside those it gave', () => {
    const entries = byAccount([
      { kind: 'snapshot', text: 'на 31.03', account: 'a' },
      { kind: 'snapshot', text: 'на 30.04', account: 'a', more: 14 },
    ]);
    expect(entries.map(({ count, texts }) => [count, texts])).toEqual([
      [16, ['на 31.03', 'на 30.04', 'и ещё 14 за другие дни']],
    ]);
  });

  it('asks for the latest eight operations of the period and opens a row\'s account', async () => {
    const root = await mountScreen();
    const asked = calls('operations');
    expect(asked).toHaveLength(1);
    const { start, end } = calls('overview')[0]!.args;
    expect(asked[0]!.args).toEqual({ query: { start, end, limit: 8 } });
    expect(byText(root, 'button', 'Вся лента · 1')).toBeDefined();
    await click(root.querySelector('.latest-card [data-row-id="7"]'));
    await click(byText(root, 'button', 'Вся лента · 1'));
    expect(routes).toEqual([{ page: 'account', id: 'alfa/schet-8' }, { page: 'feed' }]);
  });

  it('lists what stays outside the totals and what went to own accounts without statements', async () => {
    const base = world();
    bridge.state.overview = () => Promise.resolve(world({
      period: {
        ...base.period,
        outside: [{ name: 'Продажа машины', code: null, by_party: false, rub: '500000.00' }],
        untracked: { count: 1, in_rub: '10.40', out_rub: '0.00', accounts: [] },
      },
    }));
    const root = await mountScreen();
    expect([...root.querySelectorAll('.period-line')].map((l) => l.textContent)).toEqual([
      `Вне итоговПродажа машины +500${NB}000${NB}₽`,
      `На свои счета без выписокпришло 10${NB}₽`,
    ]);
    await click(byText(root, 'button', 'Вне итогов'));
    await click(byText(root, 'button', 'На свои счета без выписок'));
    expect(routes).toEqual([{ page: 'feed', filter: { group: 'вне итогов' } }, { page: 'completeness' }]);
  });

  it('keeps a failed latest-operations load inside its card', async () => {
    bridge.state.operations = () => Promise.reject('операции не загружены');
    const root = await mountScreen();
    expect([...root.querySelectorAll('[role="alert"]')].map((e) => [e.textContent, !!e.closest('.latest-card')]))
      .toEqual([['операции не загружены', true]]);
    expect(byText(root, 'button', 'Вся лента')).toBeDefined();
    expect(root.querySelector('.capital-card')).not.toBeNull();
  });
});

describe('first start', () => {
  it('takes the place of the dashboard and the picker while the books have no account', async () => {
    bridge.state.overview = () => Promise.resolve(world({ accounts: [] }));
    const root = await mountScreen();
    expect(root.querySelector('.first-stub')).not.toBeNull();
    expect(root.querySelector('.period-picker')).toBeNull();
    expect(root.querySelector('.attention-card')).toBeNull();
    expect(calls('operations')).toHaveLength(0);
  });

  it('stays after an import although accounts arrive, until the user is done', async () => {
    bridge.state.overview = () => Promise.resolve(world({ accounts: [] }));
    const root = await mountScreen();
    bridge.state.overview = () => Promise.resolve(world());
    expect(calls('overview')).toHaveLength(1);
    await click(byText(root, 'button', 'загружено'));
    // The books reload and the panel stays, now with the account.
    expect(calls('overview')).toHaveLength(2);
    expect(root.querySelector('.first-accounts')!.textContent).toBe('1');
    expect(root.querySelector('.period-picker')).toBeNull();
    await click(byText(root, 'button', 'к обзору'));
    expect(root.querySelector('.first-stub')).toBeNull();
    expect(root.querySelector('.attention-card')).not.toBeNull();
    expect(root.querySelector('.period-picker')).not.toBeNull();
  });

  it('shows loading, and an overview error above the dashboard it keeps', async () => {
    let answer!: (o: Overview) => void;
    bridge.state.overview = () => new Promise((resolve) => (answer = resolve));
    const root = await mountScreen();
    expect(root.querySelector('.loading')!.textContent).toBe('Загрузка…');
    answer(world());
    await flush();
    expect(root.querySelector('.loading')).toBeNull();
    expect(root.querySelector('.page-subtitle')!.textContent).toBe('на 5 мая');

    bridge.state.overview = () => Promise.reject('база занята');
    await act(() => bridge.emit('books-changed', null));
    await flush();
    const alert = root.querySelector('[role="alert"]')!;
    expect(alert.textContent).toBe('база занята');
    expect(alert.compareDocumentPosition(root.querySelector('.capital-card')!) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });
});
