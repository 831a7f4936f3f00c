import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import type { BankAccount, BankEntry, ImportReply } from '../src/client';
import { TBankStart } from '../src/firststart/TBankStart';
import { candidates, namePattern, phonePattern } from '../src/firststart/patterns';
import { mount, unmountAll } from './dom';
import { deferred, settle, type Deferred } from './fakeBridge';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { answer: (_cmd: string): Promise<unknown> => Promise.resolve(null) };
  const b = fakeBridge((cmd) => state.answer(cmd));
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});
afterEach(unmountAll);

describe('owner alias patterns', () => {
  it('reads Russian mobile numbers however they are written', () => {
    const cases: Array<[string, string | undefined]> = [
      ['8 (900) 123-45-67', 'phone:79001234567'],
      ['9001234567', 'phone:79001234567'],
      ['+7 900 123-45-67', 'phone:79001234567'],
      ['+7 495 123-45-67', 'phone:74951234567'],
      ['+380 44 123 4567', undefined],
      ['900 123 45', undefined],
      ['', undefined],
    ];
    for (const [text, pattern] of cases) expect(phonePattern(text), text).toBe(pattern);
  });

  it('joins a name by single blanks and refuses one shorter than 3', () => {
    expect(namePattern('  Иванов   Иван ')).toBe('Иванов Иван');
    expect(namePattern('IVAN\tIVANOV')).toBe('IVAN IVANOV');
    expect(namePattern('Ив')).toBeUndefined();
    expect(namePattern('   ')).toBeUndefined();
  });

  it('offers the names then the phone, leaving out refused, known and repeated ones', () => {
    expect(candidates('  Иванов   Иван ', '', '8 (900) 123-45-67', [])).toEqual(['Иванов Иван', 'phone:79001234567']);
    expect(candidates('Иванов Иван', 'IVAN IVANOV', '8 (900) 123-45-67', ['Иванов Иван'])).toEqual(['IVAN IVANOV', 'phone:79001234567']);
    expect(candidates('Ив', 'Иванов Иван', '', [])).toEqual(['Иванов Иван']);
    expect(candidates('Иванов Иван', 'Иванов  Иван', '+380 44 123 4567', [])).toEqual(['Иванов Иван']);
    expect(candidates('Иванов Иван', '', '', ['Иванов Иван'])).toEqual([]);
  });
});

describe('T-Bank on the first start', () => {
  const job = { account: 't-bank/1', name: 'Счёт', from: '2025-04-01', to: '2025-05-05' };
  const entry: BankEntry = { id: 't-bank', title: 'Т-Банк', state: 'ready', jobs: [job], skipped: [] };
  const account: BankAccount = { id: '40817810000000004321', name: 'Накопительный', kind: 'Saving', currency: 'RUB' };
  const reply: ImportReply = {
    file: 'Счёт', ok: true, message: '', account: 't-bank/1', added: 0, replaced: 0, level: null, skipped: 0, pending: 0, folder: null, known: true,
    snapshot: null, inbox: null, unknown: null,
  };

  it('says it looks for accounts only while it looks for them, not while it fetches statements', async () => {
    let fetching: Deferred<ImportReply[]> = deferred();
    let finding: Deferred<BankAccount[]> = deferred();
    bridge.state.answer = (cmd) => {
      if (cmd === 'banks') return Promise.resolve([entry]);
      if (cmd === 'bank_fetch') return fetching.promise;
      if (cmd === 'bank_accounts') return finding.promise;
      return Promise.resolve(null);
    };
    const root = await mount(<TBankStart today="2025-05-05" onChanged={() => undefined} banner={null} />);
    await act(() => settle());
    const line = () => root.querySelector('.tbank-start-status')?.textContent;
    const ready = async () => {
      await act(() => bridge.emit('bank-state', { id: 't-bank', state: 'ready' }));
      await act(() => settle());
    };

    // Nothing found yet: fetching reads as the plain line.
    await ready();
    expect(bridge.calls.at(-1)?.cmd).toBe('bank_fetch');
    expect(line()).toBe('Вход выполнен');
    fetching.resolve([reply]);
    await act(() => settle());
    expect(bridge.calls.at(-1)?.cmd).toBe('bank_accounts');
    expect(line()).toBe('Вход выполнен, ищу счета…');
    finding.resolve([account]);
    await act(() => settle());
    expect(line()).toBe('Счетов в банке: 1 — у каждого выберите период');

    // A later fetch keeps the line of the accounts already found.
    fetching = deferred();
    finding = deferred();
    await ready();
    expect(bridge.calls.at(-1)?.cmd).toBe('bank_fetch');
    expect(line()).toBe('Счетов в банке: 1 — у каждого выберите период');
    fetching.resolve([reply]);
    await act(() => settle());
    expect(line()).toBe('Вход выполнен, ищу счета…');
    finding.resolve([]);
    await act(() => settle());
    expect(line()).toBe('Все счета банка уже есть в Корвелине');

    // And once the search found none, a fetch keeps saying so.
    fetching = deferred();
    await ready();
    expect(bridge.calls.at(-1)?.cmd).toBe('bank_fetch');
    expect(line()).toBe('Все счета банка уже есть в Корвелине');
    fetching.resolve([reply]);
    await act(() => settle());
  });
});
