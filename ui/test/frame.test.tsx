import { act } from 'preact/test-utils';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BooksProvider } from '../src/client';
import {
  accountStatus, archiveRefusal, NavigationProvider, PageView, pages, useNavigation, type Navigation, type PageTable, type Route,
} from '../src/frame';
import { click, flush, mount, unmountAll } from './dom';
import { account } from './records';

// The books hold one account.
await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  window.__KORVELIN_BRIDGE__ = fakeBridge((cmd) =>
    cmd === 'overview' ? Promise.resolve({ today: '2024-03-10', accounts: [{ id: 'tbank/1', name: 'Текущий' }] }) : Promise.resolve(null));
});

afterEach(unmountAll);

const today = '2024-03-10';

describe('accountStatus', () => {
  it.each([
    ['archived, whatever else', { archived: true, balance: null, stale: true }, 'neutral', false, 'В архиве: скрыт, но считается в капитале'],
    ['no balance', { balance: null, stale: true }, 'critical', true, 'Остатка нет — в выписках его нет, введите текущий'],
    ['stale', { stale: true, as_of: '2024-02-01' }, 'warning', false, 'Остаток на 1 февраля — выписки старше двух недель'],
    ['stale without a balance day: the data end', { stale: true, as_of: null, data_to: '2023-12-31' }, 'warning', false,
      'Остаток на 31 декабря 2023 — выписки старше двух недель'],
    ['today', { as_of: today }, 'good', false, 'Остаток на сегодня'],
    ['earlier', { as_of: '2024-03-09' }, 'good', false, 'Остаток на 9 марта'],
    // A month whose closing nothing could check yet: the bank's figure is known, unchecked.
    ['a printed closing not checked', { balance: null, printed_closing: '12500.00', printed_on: '2024-02-29' },
      'warning', false, 'Остаток по выписке на 29 февраля не сверен'],
    ['a balance over a printed closing', { as_of: today, printed_closing: '12500.00', printed_on: '2024-02-29' },
      'good', false, 'Остаток на сегодня'],
  ])('%s', (_, over, tone, hollow, label) => {
    expect(accountStatus(account(over), today)).toEqual({ tone, hollow, label });
  });
});

describe('archiveRefusal', () => {
  it.each([
    [undefined, null],
    [account({ archived: true, balance: '5.00' }), null],
    [account({ balance: '0.00' }), null],
    [account({ balance: null }),
      'В архив убирается только пустой счёт. Остаток этого счёта неизвестен — введите остаток 0 на день закрытия, затем архивируйте.'],
    [account({ balance: '-12.50' }),
      'В архив убирается только пустой счёт, а на нём сейчас \u221212,50\u00a0₽. Переведите остаток на другой счёт — когда в выписке будет ноль, счёт можно убрать.'],
  ])('%#', (a, text) => {
    expect(archiveRefusal(a)).toBe(text);
  });
});

describe('navigation', () => {
  it('counts every visit, also to the same route', async () => {
    let nav!: Navigation;
    function Probe() {
      nav = useNavigation();
      return <button onClick={() => nav.navigate({ page: 'feed', filter: { group: 'spending' } })}>go</button>;
    }
    const root = await mount(<NavigationProvider><Probe /></NavigationProvider>);
    expect(nav.route).toEqual({ page: 'overview' });
    expect(nav.visit).toBe(0);
    await click(root.querySelector('button'));
    await click(root.querySelector('button'));
    expect(nav.route).toEqual({ page: 'feed', filter: { group: 'spending' } });
    expect(nav.visit).toBe(2);
  });

  it('fails outside its provider', async () => {
    function Lost() {
      useNavigation();
      return null;
    }
    await expect(mount(<Lost />)).rejects.toThrow('NavigationProvider не подключён');
  });
});

describe('PageView', () => {
  // A screen with local state that writes out what it was handed and how often it was pressed.
  function Counter({ shows }: { shows: string }) {
    const [n, setN] = useState(0);
    return <button class="probe" onClick={() => setN(n + 1)}>{`${shows} ${n}`}</button>;
  }
  // The program's pages, with probes for screens: each page is kept as the real table says.
  const table: PageTable = {
    ...pages,
    overview: { ...pages.overview, screen: () => <Counter shows="обзор" /> },
    feed: { ...pages.feed, screen: ({ filter }) => <Counter shows={`лента ${filter?.group ?? '-'}`} /> },
    account: { ...pages.account, screen: ({ id }) => <Counter shows={`счёт ${id}`} /> },
  };

  let nav!: Navigation;
  function Probe() {
    nav = useNavigation();
    return null;
  }
  const go = async (route: Route) => {
    await act(() => nav.navigate(route));
    await flush();
  };
  const probe = () => document.querySelector('.probe')?.textContent;
  const press = () => click(document.querySelector('.probe'));

  async function mountView() {
    const root = await mount(
      <NavigationProvider>
        <BooksProvider>
          <Probe />
          <PageView table={table} />
        </BooksProvider>
      </NavigationProvider>,
    );
    await flush();
    return root;
  }

  it('hands a screen its route\'s parameters and rebuilds it as its page asks', async () => {
    await mountView();
    expect(probe()).toBe('обзор 0');
    // The overview keeps its state when it is asked for again.
    await press();
    await go({ page: 'overview' });
    expect(probe()).toBe('обзор 1');

    // The feed starts afresh on every visit, with the filter it is given.
    await go({ page: 'feed', filter: { group: 'spending' } });
    expect(probe()).toBe('лента spending 0');
    await press();
    await go({ page: 'feed', filter: { group: 'income' } });
    expect(probe()).toBe('лента income 0');
    await press();
    await go({ page: 'feed', filter: { group: 'income' } });
    expect(probe()).toBe('лента income 0');

    // An account screen lives as long as its account stays open.
    await go({ page: 'account', id: 'tbank/1' });
    await press();
    await go({ page: 'account', id: 'tbank/1' });
    expect(probe()).toBe('счёт tbank/1 1');
    await go({ page: 'account', id: 'sber/2' });
    expect(probe()).toBe('счёт sber/2 0');
  });
});
