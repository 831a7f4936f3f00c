import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import type { BankEntry, CoverageGap, ImportReply } from '../src/client';
import {
  firstStatementStart, GapRunText, isLoginError, kindCaption, periodMismatchText, useBankConnection, useGapFetch,
  type BankConnection, type GapFetch,
} from '../src/bank';
import { accountDescription } from '../src/bank';
import { bankPlanText, fetchSummaryText } from '../src/statements/bankTexts';
import { flush, mount, unmountAll } from './dom';
import { deferred, settle } from './fakeBridge';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { answer: (_cmd: string, _args: Record<string, unknown>): Promise<unknown> => Promise.resolve(null) };
  const b = fakeBridge((cmd, args) => state.answer(cmd, args));
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

const reply = (over: Partial<ImportReply> = {}): ImportReply => ({
  file: 'Т-Банк', ok: true, message: '', account: 't-bank/1', added: 3, replaced: 0, level: null, skipped: 0, pending: 0, folder: null, known: false,
  snapshot: null, inbox: null, unknown: null, ...over,
});
const job = { account: 't-bank/1', name: 'Счёт', from: '2025-04-01', to: '2025-05-05' };
const entry = (over: Partial<BankEntry> = {}): BankEntry => ({ id: 't-bank', title: 'Т-Банк', state: 'login', jobs: [job], skipped: [], ...over });

let bank: BankEntry = entry();
let fetched: Promise<ImportReply[]> = Promise.resolve([reply()]);
beforeEach(() => {
  bridge.calls.length = 0;
  bank = entry();
  fetched = Promise.resolve([reply()]);
  bridge.state.answer = (cmd) => {
    if (cmd === 'banks') return Promise.resolve([bank]);
    if (cmd === 'bank_fetch') return fetched;
    if (cmd === 'bank_accounts') return Promise.resolve([{ id: '40817810000000004321', name: 'Накопительный', kind: 'Saving', currency: 'RUB' }]);
    if (cmd === 'bank_open') return Promise.resolve(null);
    if (cmd === 'bank_fetch_gap') return Promise.reject(new Error('войдите в банк'));
    return Promise.resolve(null);
  };
});
afterEach(unmountAll);

const sent = () => bridge.calls.map((c) => c.cmd);
const ready = async (id = 't-bank') => {
  await act(() => bridge.emit('bank-state', { id, state: 'ready' }));
  await act(() => settle());
};

describe('bank rules', () => {
  it('starts a first statement by the chosen period', () => {
    expect(firstStatementStart('twelve', '', '2026-03-15')).toBe('2025-03-16');
    expect(firstStatementStart('twelve', '', '2024-02-29')).toBe('2023-03-02');
    expect(firstStatementStart('twelve', '', '2025-12-31')).toBe('2025-01-01');
    expect(firstStatementStart('year', '', '2026-03-15')).toBe('2026-01-01');
    expect(firstStatementStart('date', '2025-07-01', '2026-03-15')).toBe('2025-07-01');
    expect(firstStatementStart('date', '', '2026-03-15')).toBe('');
  });

  it('tells a log-in error from another and a short period from the asked one', () => {
    const cases: Array<[unknown, boolean]> = [
      [new Error('войдите в банк'), true],
      [new Error('нет входа в Т-Банк — войдите в окне банка'), true],
      [new Error('главная страница банка не загрузила список счетов — Войдите заново'), true],
      ['Нет Входа', true],
      [new Error('generate-document: ответ 404'), false],
    ];
    for (const [e, login] of cases) expect(isLoginError(e), String(e)).toBe(login);
    expect(periodMismatchText(['2026-01-01', '2026-03-15'], ['2026-01-01', '2026-03-14'])).toBe(
      'запрошено 01.01.2026–15.03.2026, банк выдал 01.01.2026–14.03.2026',
    );
    expect(periodMismatchText(['2026-01-01', '2026-03-15'], ['2026-01-01', '2026-03-15'])).toBeUndefined();
    expect([kindCaption('Current'), kindCaption('Saving'), kindCaption('Card')]).toEqual(['текущий', 'накопительный', 'Card']);
  });
});

describe('bank row texts', () => {
  it('sums a run over the loaded statements, known ones included', () => {
    expect(fetchSummaryText([reply({ known: true, added: 0 }), reply({ known: true, added: 0 })])).toBe('Обновлено 2 счёта · новых операций нет');
    expect(fetchSummaryText([reply({ added: 3 }), reply({ ok: false, added: 0 })])).toBe('Обновлено 1 счёт · +3 операции');
    expect(fetchSummaryText([reply({ added: 1, replaced: 2 })])).toBe('Обновлено 1 счёт · +1 операция · 2 операции обновлены по свежей справке');
  });

  it('groups the plan by the first day and names a found account', () => {
    expect(bankPlanText(entry({ jobs: [] }))).toBe('Войдите — счета найдутся сами');
    expect(bankPlanText(entry({ jobs: [], state: 'ready' }))).toBe('Счетов этого банка в Корвелине ещё нет');
    expect(bankPlanText(entry({
      jobs: [job, { ...job, name: 'Вклад', from: '2025-03-01' }, { ...job, name: 'Валютный' }],
    }))).toBe('Следующая выписка — с 01.04.2025: Счёт, Валютный · Следующая выписка — с 01.03.2025: Вклад');
    expect(accountDescription({ id: '40817810000000004321', name: 'Н', kind: 'Saving', currency: 'RUB' })).toBe('накопительный · RUB · …4321');
    expect(accountDescription({ id: '40817810000000004321', name: 'Н', kind: 'Saving', currency: '' })).toBe('накопительный · — · …4321');
  });
});

describe('useBankConnection', () => {
  let hook: BankConnection;
  function Probe({ onImported }: { onImported: () => void }) {
    hook = useBankConnection('t-bank', onImported);
    return null;
  }

  it('runs the plan and the search on "ready", once at a time', async () => {
    const onImported = vi.fn();
    const later = deferred<ImportReply[]>();
    fetched = later.promise;
    await mount(<Probe onImported={onImported} />);
    await act(() => settle());
    expect(sent()).toEqual(['banks']);
    bridge.calls.length = 0;

    await ready();
    expect(sent()).toEqual(['banks', 'bank_fetch']);
    await ready();
    expect(sent()).toEqual(['banks', 'bank_fetch']);
    later.resolve([reply()]);
    await act(() => settle());
    expect(sent()).toEqual(['banks', 'bank_fetch', 'banks', 'bank_accounts']);
    expect(onImported).toHaveBeenCalledTimes(1);
    expect(hook.left.map((a) => a.name)).toEqual(['Накопительный']);
    expect(hook.run?.replies).toHaveLength(1);
    expect(hook.run?.at).toMatch(/^\d\d:\d\d$/);
  });

  it('only searches without jobs and does not reload for known statements', async () => {
    const onImported = vi.fn();
    bank = entry({ jobs: [] });
    await mount(<Probe onImported={onImported} />);
    await act(() => settle());
    bridge.calls.length = 0;
    await ready();
    expect(sent()).toEqual(['banks', 'bank_accounts']);

    bank = entry();
    fetched = Promise.resolve([reply({ known: true }), reply({ known: true })]);
    bridge.calls.length = 0;
    await ready();
    expect(sent()).toEqual(['banks', 'bank_fetch', 'banks', 'bank_accounts']);
    expect(onImported).not.toHaveBeenCalled();
  });

  // The statements page hands each row its bank from the page's one `banks` answer.
  it('starts from the bank the page listed and asks again only after its own action', async () => {
    let listed: BankConnection | undefined;
    function Listed() {
      listed = useBankConnection('t-bank', () => undefined, entry({ state: 'closed' }));
      return null;
    }
    await mount(<Listed />);
    await act(() => settle());
    expect(sent()).toEqual([]);
    expect(listed?.bank?.state).toBe('closed');
    await act(() => listed!.connect());
    await act(() => settle());
    expect(sent()).toEqual(['bank_open', 'banks']);
    expect(listed?.bank?.state).toBe('login');
  });

  it('opens the bank window when a fetch says to log in', async () => {
    fetched = Promise.reject(new Error('войдите в банк'));
    fetched.catch(() => undefined);
    await mount(<Probe onImported={() => undefined} />);
    await act(() => settle());
    bridge.calls.length = 0;
    await act(() => hook.fetch());
    await act(() => settle());
    expect(sent()).toContain('bank_open');
    expect(String(hook.error)).toContain('войдите в банк');
  });
});

describe('useGapFetch', () => {
  let hook: GapFetch;
  const gap: CoverageGap = { account: 't-bank/1', name: 'Счёт', from: '2025-03-30', to: '2025-04-01' };
  function Probe() {
    hook = useGapFetch(() => undefined);
    return <GapRunText run={hook.runs.get(`${gap.account}|${gap.from}`)} />;
  }

  it('waits for the login and fails when the bank window is closed', async () => {
    bank = entry({ state: 'closed' });
    const root = await mount(<Probe />);
    await act(() => settle());
    expect(hook.bankOf('t-bank/1')?.id).toBe('t-bank');
    expect(hook.bankOf('alfa/1')).toBeNull();
    await act(() => hook.start(gap));
    await flush();
    expect(root.textContent).toBe('Войдите в окне банка — выписка закажется сама');
    expect(sent()).toContain('bank_open');
    expect(sent()).not.toContain('bank_fetch_gap');

    await act(() => bridge.emit('bank-state', { id: 't-bank', state: 'closed' }));
    await flush();
    expect(root.textContent).toBe('окно банка закрыто — вход не выполнен');
  });

  it('runs the waiting gap on "ready"', async () => {
    bank = entry({ state: 'closed' });
    bridge.state.answer = ((base) => (cmd: string, args: Record<string, unknown>) =>
      cmd === 'bank_fetch_gap' ? Promise.resolve(reply({ added: 2 })) : base(cmd, args))(bridge.state.answer);
    const root = await mount(<Probe />);
    await act(() => settle());
    await act(() => hook.start(gap));
    await ready();
    expect(bridge.calls.find((c) => c.cmd === 'bank_fetch_gap')?.args).toEqual({ id: 't-bank', account: 't-bank/1', from: '2025-03-30', to: '2025-04-01' });
    expect(root.textContent).toBe('+2 операции');
  });
});
