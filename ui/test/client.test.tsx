// The client reads the shell's bridge once when it loads, so each test loads it afresh.
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandNames } from '../src/client/commands';
import { fakeBridge, settle, type FakeBridge } from './fakeBridge';

type Client = typeof import('../src/client');

async function loadClient(bridge: FakeBridge | undefined): Promise<Client> {
  vi.resetModules();
  if (bridge) window.__KORVELIN_BRIDGE__ = bridge;
  else delete window.__KORVELIN_BRIDGE__;
  return import('../src/client');
}

const overviewOf = (start: string) => ({ today: '2024-03-10', accounts: [{ id: `bank/${start}` }] });

let root: HTMLElement;
beforeEach(() => {
  root = document.createElement('div');
});
afterEach(() => {
  render(null, root);
  delete window.__KORVELIN_BRIDGE__;
});

describe('call and api', () => {
  it('sends each command by name with its argument object', async () => {
    const bridge = fakeBridge(async (cmd) => ({ cmd }));
    const { api } = await loadClient(bridge);
    const account = { id: '40817810000001', name: 'Счёт', kind: 'Current', currency: 'RUB' };
    await api.bankFetchAccount('t-bank', account, '2024-01-01');
    await api.setSnapshot('tbank/card', '2024-03-01', '1 000,5', 'заметка');
    await api.deleteSnapshot('tbank/card', '2024-03-01');
    await api.operations({ start: '2024-01-01', end: '2024-01-31', limit: 100 });
    await api.investToken(null);
    await expect(api.about()).resolves.toEqual({ cmd: 'about' });
    expect(bridge.calls).toEqual([
      { cmd: 'bank_fetch_account', args: { id: 't-bank', account, from: '2024-01-01' } },
      { cmd: 'set_snapshot', args: { account: 'tbank/card', dayIso: '2024-03-01', amount: '1 000,5', note: 'заметка' } },
      { cmd: 'delete_snapshot', args: { account: 'tbank/card', dayIso: '2024-03-01' } },
      { cmd: 'operations', args: { query: { start: '2024-01-01', end: '2024-01-31', limit: 100 } } },
      { cmd: 'invest_token', args: { token: null } },
      { cmd: 'about', args: {} },
    ]);
  });

  it('has one method for each command of the table, each calling its own', async () => {
    const bridge = fakeBridge(async () => null);
    const { api } = await loadClient(bridge);
    // Whatever a method takes, a file stands in for it: only the name sent is looked at.
    const file = new File([], 'x.pdf');
    for (const method of Object.values(api) as Array<(...args: unknown[]) => Promise<unknown>>) {
      await method(file, file, file, file);
    }
    expect(bridge.calls.map((c) => c.cmd).sort()).toEqual([...commandNames].sort());
  });

  it('sends a file as the array of its bytes under its own name', async () => {
    const bridge = fakeBridge(async () => ({ ok: true }));
    const { api } = await loadClient(bridge);
    await api.importPdf(new File([new Uint8Array([37, 80, 0, 255])], 'выписка.pdf'));
    await api.importPdf(new File([], 'пусто.pdf'));
    expect(bridge.calls.map((c) => c.args)).toEqual([
      { name: 'выписка.pdf', data: [37, 80, 0, 255] },
      { name: 'пусто.pdf', data: [] },
    ]);
  });

  it('passes the backend message of a failure through unchanged', async () => {
    const { api, errorText } = await loadClient(fakeBridge(() => Promise.reject('не дата 2024-13-01')));
    const failure = await api.overview('2024-13-01', '2024-13-31').catch((e: unknown) => e);
    expect(failure).toBe('не дата 2024-13-01');
    expect(errorText(failure)).toBe('не дата 2024-13-01');
  });

  it('rejects every command outside the desktop window', async () => {
    const { api, errorText, outsideShellText } = await loadClient(undefined);
    const failure = await api.about().catch((e: unknown) => e);
    expect(errorText(failure)).toBe(outsideShellText);
  });
});

describe('listen', () => {
  it('unsubscribes through the bridge even before the registration finished', async () => {
    const bridge = fakeBridge(async () => null);
    const { listen } = await loadClient(bridge);
    const got: unknown[] = [];
    const early = listen('bank-state', (p) => got.push(p));
    early();
    await settle();
    expect(bridge.listeners('bank-state')).toBe(0);

    const stop = listen('bank-state', (p) => got.push(p));
    await settle();
    bridge.emit('bank-state', { id: 't-bank', state: 'ready' });
    stop();
    await settle();
    bridge.emit('bank-state', { id: 't-bank', state: 'closed' });
    expect(got).toEqual([{ id: 't-bank', state: 'ready' }]);
  });

  it('takes page events "stand:<name>" outside the desktop window', async () => {
    const { listen } = await loadClient(undefined);
    const got: unknown[] = [];
    const stop = listen('update-progress', (p) => got.push(p));
    window.dispatchEvent(new CustomEvent('stand:update-progress', { detail: { downloaded: 5, total: null } }));
    window.dispatchEvent(new CustomEvent('update-progress', { detail: 'не то событие' }));
    stop();
    window.dispatchEvent(new CustomEvent('stand:update-progress', { detail: 'после отписки' }));
    expect(got).toEqual([{ downloaded: 5, total: null }]);
  });
});

describe('BooksProvider', () => {
  async function mountBooks(client: Client) {
    const { BooksProvider, useBooks, useLoad, api } = client;
    const state: { books?: ReturnType<typeof useBooks>; screenLoads: number } = { screenLoads: 0 };
    function Screen() {
      const books = useBooks();
      state.books = books;
      useLoad(() => {
        state.screenLoads++;
        return api.completeness();
      }, [books.version]);
      return null;
    }
    await act(() => render(<BooksProvider><Screen /></BooksProvider>, root));
    await act(settle);
    return state;
  }

  it('reloads the overview and the screen exactly once on "books-changed"', async () => {
    const bridge = fakeBridge(async (cmd, args) => (cmd === 'overview' ? overviewOf(String(args.start)) : {}));
    const state = await mountBooks(await loadClient(bridge));
    const overviews = () => bridge.calls.filter((c) => c.cmd === 'overview').length;
    expect(overviews()).toBe(1);
    expect(state.screenLoads).toBe(1);
    expect(bridge.listeners('books-changed')).toBe(1);

    await act(async () => {
      bridge.emit('books-changed', null);
      await settle();
    });
    expect(overviews()).toBe(2);
    expect(state.screenLoads).toBe(2);
    expect(state.books!.version).toBe(1);

    render(null, root);
    await settle();
    expect(bridge.listeners('books-changed')).toBe(0);
  });

  it('starts on the current month and shows only the newest period', async () => {
    const answers: Array<(v: unknown) => void> = [];
    const bridge = fakeBridge((cmd, args) =>
      cmd === 'overview' ? new Promise((res) => answers.push(() => res(overviewOf(String(args.start))))) : Promise.resolve({}),
    );
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2024, 2, 10, 12));
    try {
      const state = await mountBooks(await loadClient(bridge));
      expect(state.books!.period).toEqual({ kind: 'month', start: '2024-03-01', end: '2024-03-10' });
      expect(state.books!.today).toBe('2024-03-10');

      await act(() => state.books!.setPeriod({ kind: 'month', start: '2024-02-01', end: '2024-02-29' }));
      await act(() => state.books!.setPeriod({ kind: 'month', start: '2024-01-01', end: '2024-01-31' }));
      expect(answers).toHaveLength(3);
      await act(async () => {
        answers[2]!(undefined);
        answers[1]!(undefined);
        answers[0]!(undefined);
        await settle();
      });
      expect(state.books!.overview?.accounts[0]?.id).toBe('bank/2024-01-01');
      expect(state.books!.account('bank/2024-01-01')?.id).toBe('bank/2024-01-01');
      expect(state.books!.account('нет такого')).toBeUndefined();
    } finally {
      vi.useRealTimers();
    }
  });

  it('reloads on the page event outside the desktop window and keeps the failure', async () => {
    const client = await loadClient(undefined);
    const state = await mountBooks(client);
    expect(client.errorText(state.books!.error)).toBe(client.outsideShellText);
    await act(async () => {
      window.dispatchEvent(new CustomEvent('stand:books-changed'));
      await settle();
    });
    expect(state.books!.version).toBe(1);
    expect(state.screenLoads).toBe(2);
  });

  it('draws the overview asked before the page in its first render, unless the books changed since', async () => {
    for (const changed of [false, true]) {
      const bridge = fakeBridge(async (cmd, args) => (cmd === 'overview' ? overviewOf(String(args.start)) : {}));
      const client = await loadClient(bridge);
      const { askFirstOverview, currentMonth } = await import('../src/client/books');
      await askFirstOverview();
      if (changed) bridge.emit('books-changed', null);
      const seen: Array<string | undefined> = [];
      function Screen() {
        const books = client.useBooks();
        seen.push(books.loading ? 'загрузка' : books.overview?.accounts[0]?.id);
        return null;
      }
      await act(() => render(<client.BooksProvider><Screen /></client.BooksProvider>, root));
      await act(settle);
      const first = `bank/${currentMonth().start}`;
      expect(seen[0], `changed: ${changed}`).toBe(changed ? 'загрузка' : first);
      expect(seen.at(-1)).toBe(first);
      expect(bridge.calls.filter((c) => c.cmd === 'overview')).toHaveLength(changed ? 2 : 1);
      render(null, root);
    }
  });

  it('refuses useBooks outside the provider', async () => {
    const { useBooks } = await loadClient(undefined);
    function Orphan() {
      useBooks();
      return null;
    }
    expect(() => render(<Orphan />, root)).toThrow('BooksProvider не подключён');
  });
});
