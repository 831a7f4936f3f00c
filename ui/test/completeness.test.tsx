import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import { BooksProvider, type Completeness, type Overview, type TransferGroup, type UntrackedPreview } from '../src/client';
import {
  CompletenessScreen, focusedGaps, gapAsk, groupTotal, keptIndex, regroupWarning, shownGroups, untrackedDetail, wholeShares,
} from '../src/completeness';
import { NavigationProvider, useNavigation, type Route } from '../src/frame';
import { NoticeProvider } from '../src/notice';
import { byText, click, flush, mount, type, unmountAll } from './dom';
import { settle } from './fakeBridge';
import { account } from './records';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { answer: (_cmd: string, _args: Record<string, unknown>): Promise<unknown> => Promise.resolve(null) };
  const b = fakeBridge((cmd, args) => state.answer(cmd, args));
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

const group = (over: Partial<TransferGroup> = {}): TransferGroup => ({
  account: 'tbank/1', name: 'Текущий', source: 'Личный перевод', bank: false, bank_id: null, count: 1,
  in_rub: '0.00', out_rub: '500.00', first: '2025-03-01', last: '2025-03-01',
  ops: [{ id: 11, date: '2025-03-01', amount: '-500.00', currency: 'RUB', text: 'Перевод себе' }], ...over,
});

const empty: Completeness = {
  start: '2024-01-01', end: '2025-05-05', count: 0, in_rub: '0.00', out_rub: '0.00', missing_rates: [],
  groups: [], untracked: { count: 0, in_rub: '0.00', out_rub: '0.00', accounts: [] }, gaps: [], unchecked: [],
};

let completeness: Completeness = empty;
let preview: UntrackedPreview = { gain: 0, already: 0, taken: [], samples: [], regroup: 0 };

beforeEach(() => {
  bridge.calls.length = 0;
  completeness = empty;
  bridge.state.answer = (cmd) => {
    if (cmd === 'overview') return Promise.resolve({ today: '2025-05-05', accounts: [account()] } as unknown as Overview);
    if (cmd === 'completeness') return Promise.resolve(completeness);
    if (cmd === 'untracked_suggest') return Promise.resolve([{ pattern: 'ПЕРЕВОД НА ВКЛАД', kind: 'текст' }]);
    if (cmd === 'untracked_preview') return Promise.resolve(preview);
    if (cmd === 'registry_edit') return Promise.resolve({ op: 'unmark_untracked', label: 'x' });
    if (cmd === 'about') return Promise.resolve({ banks: [] });
    if (cmd === 'banks') return Promise.resolve([]);
    return Promise.resolve(null);
  };
});
afterEach(() => {
  unmountAll();
  vi.useRealTimers();
});

let routes: Route[] = [];
function Spy() {
  const { route } = useNavigation();
  routes.push(route);
  return null;
}

async function mountScreen() {
  routes = [];
  const root = await mount(
    <NavigationProvider>
      <BooksProvider>
        <NoticeProvider>
          <Spy />
          <CompletenessScreen />
        </NoticeProvider>
      </BooksProvider>
    </NavigationProvider>,
  );
  await act(() => settle());
  await flush();
  return root;
}

describe('completeness figures', () => {
  it('sums a group in kopecks and keeps the selection inside a shrunk list', () => {
    expect(groupTotal({ in_rub: '0.10', out_rub: '0.20' })).toBe('0.30');
    expect(groupTotal({ in_rub: '1584.07', out_rub: '99999999999.93' })).toBe('100000001584.00');
    expect([keptIndex(0, 3), keptIndex(5, 3), keptIndex(2, 0)]).toEqual([0, 2, 0]);
  });

  it('rounds the groups so that each column adds up to its tile as shown', () => {
    const cases: Array<[string[], string, number[]]> = [
      // Each rounded alone they make 71 577; the tile shows 71 575.
      [['23779.60', '18350.55', '13119.52', '9352.51', '5088.51', '1884.20'], '71574.89', [23780, 18351, 13120, 9352, 5088, 1884]],
      [['0.50', '0.50', '0.50'], '1.50', [1, 1, 0]],
      [['0.00', '0.00'], '0.00', [0, 0]],
      [['1584.07'], '1584.07', [1584]],
      // A total below its parts takes the units back from the smallest remainders.
      [['1.00', '1.00'], '1.00', [1, 0]],
    ];
    for (const [parts, total, shares] of cases) {
      const got = wholeShares(parts, total).map(Number);
      expect(got, parts.join(' + ')).toEqual(shares);
    }
  });

  it('tells a direction with no rate from a known zero, and a mixed one from a whole one', () => {
    const op = (id: number, amount: string, currency: string) => ({ id, date: '2025-04-01', amount, currency, text: 't' });
    const group = (ops: ReturnType<typeof op>[], in_rub: string) => ({
      account: 'a', name: 'A', source: 's', bank: false, bank_id: null, count: ops.length,
      in_rub, out_rub: '0.00', first: '2025-04-01', last: '2025-04-01', ops,
    });
    const shown = shownGroups({
      in_rub: '100.40', out_rub: '0.00', missing_rates: ['KZT'],
      groups: [group([op(1, '5000.00', 'KZT')], '0.00'), group([op(2, '100.40', 'RUB'), op(3, '70.00', 'KZT')], '100.40')],
    });
    expect(shown.map((g) => [Number(g.in), g.inUnpriced, g.inPriced, g.outUnpriced])).toEqual([
      [0, ['KZT'], false, []],
      [100, ['KZT'], true, []],
    ]);
  });

  it('highlights the gaps of the same account that overlap the route gap', () => {
    const gaps = [
      { account: 'a', name: 'A', from: '2025-03-13', to: '2025-04-11' },
      { account: 'a', name: 'A', from: '2025-04-20', to: '2025-04-21' },
      { account: 'b', name: 'B', from: '2025-04-01', to: '2025-04-11' },
    ];
    const cases: Array<[{ account: string; from: string; to: string } | undefined, number]> = [
      [{ account: 'a', from: '2025-04-01', to: '2025-04-11' }, 1],
      [{ account: 'a', from: '2025-04-11', to: '2025-04-20' }, 2],
      [{ account: 'a', from: '2025-04-12', to: '2025-04-19' }, 0],
      [{ account: 'c', from: '2025-04-01', to: '2025-04-11' }, 0],
      [undefined, 0],
    ];
    for (const [focus, n] of cases) expect(focusedGaps(gaps, focus), JSON.stringify(focus)).toHaveLength(n);
  });

  it('names whom to ask for a gap, falling back to the account bank and a plain document', () => {
    expect(gapAsk({ id: 'alfa', name: 'Альфа-Банк', document: '«Выписка по счёту»' }, 'Альфа')).toEqual({ bank: 'Альфа-Банк', document: '«Выписка по счёту»' });
    expect(gapAsk(undefined, 'Озон Банк')).toEqual({ bank: 'Озон Банк', document: 'выписку по счёту' });
    expect(gapAsk(undefined, '')).toEqual({ bank: 'Банк', document: 'выписку по счёту' });
  });

  it('writes the notice detail and the regroup warning in the right plural', () => {
    expect([1, 3, 5, 21, 0].map((n) => untrackedDetail('Вклад', n))).toEqual([
      '«Вклад» — 1 перевод', '«Вклад» — 3 перевода', '«Вклад» — 5 переводов', '«Вклад» — 21 перевод', undefined,
    ]);
    expect(regroupWarning(2)).toBe('2 операции сейчас — траты или поступления: станут своими переводами. Если это не переводы на этот счёт — уточните правило.');
    expect(regroupWarning(1)).toMatch(/^1 операция сейчас — трата или поступление:/);
  });
});

describe('CompletenessScreen', () => {
  it('shows zeros and the two all-clear texts when nothing is missing', async () => {
    const root = await mountScreen();
    expect([...root.querySelectorAll('.key-figure-value')].map((e) => e.textContent)).toEqual(['0', '0\u00a0₽', '0\u00a0₽']);
    expect(root.querySelector('.key-figure-note')?.textContent).toBe('с начала данных, 1 января 2024');
    expect(root.querySelector('.completeness-none')?.textContent).toBe('У всех своих переводов есть вторая сторона');
    expect(root.querySelector('.gap-none')?.textContent).toBe('Нет: у каждого счёта выписки идут без разрывов.');
    expect(root.querySelector('.untracked-summary')).toBeNull();
    expect(root.querySelector('.completeness-unchecked')).toBeNull();
  });

  it('counts the statements not checked over all time, not only those of the overview', async () => {
    const statement = { from: '2024-02-01', to: '2024-02-29', created: null, file: null, name: null, imported: '2024-03-01T10:00:00', opening: null, closing: null, id: 7, level: 'none', bank_name: 'Т-Банк' };
    completeness = {
      ...empty,
      unchecked: [
        { account: 'file/1', name: 'Карта', id: 7, from: '2024-02-01', to: '2024-02-29' },
        { account: 'file/2', name: 'Вклад', id: 9, from: '2023-05-01', to: '2023-05-31' },
      ],
    };
    // The overview holds one of them, and one checked.
    bridge.state.answer = ((answer) => (cmd: string, args: Record<string, unknown>) =>
      cmd === 'overview'
        ? Promise.resolve({ today: '2025-05-05', accounts: [account({ statements: [statement, { ...statement, id: 8, level: 'printed' }] })] } as unknown as Overview)
        : answer(cmd, args))(bridge.state.answer);
    const root = await mountScreen();
    expect(root.querySelector('.completeness-unchecked')?.textContent).toBe('2');
    await click(root.querySelector<HTMLButtonElement>('.completeness-unchecked')!);
    expect(routes.at(-1)).toEqual({ page: 'statements' });
  });

  it('shows a group without a bank by its text and uploads without a bank', async () => {
    completeness = { ...empty, count: 1, out_rub: '500.00', missing_rates: ['CNY', 'KZT'], groups: [group()] };
    const root = await mountScreen();
    expect(root.querySelector('.unpaired-detail .card-title')?.textContent).toBe('Текущий · Личный перевод');
    expect(root.querySelector('.unpaired-group-source')?.textContent).toBe('Личный перевод · 1');
    expect(root.querySelector('.completeness-rates')?.textContent).toBe('Нет курса ЦБ: CNY, KZT — эти переводы в рублёвые суммы не вошли.');
    await click(byText(root, 'button', 'Загрузить выписку счёта…'));
    expect(routes.at(-1)).toEqual({ page: 'statements' });
  });

  it('keeps "Это мой счёт" off for an empty preview and counts gain and already into the notice', async () => {
    vi.useFakeTimers();
    completeness = { ...empty, count: 1, groups: [group({ bank: true, source: 'ВТБ', bank_id: 'vtb' })] };
    const root = await mountScreen();
    await click(byText(root, 'button', 'Это мой счёт без выписок…'));
    const dialog = () => document.querySelector('dialog') as HTMLElement;
    expect((dialog().querySelector('.untracked-label') as HTMLInputElement).value).toBe('Счёт в ВТБ');
    expect((dialog().querySelector('.untracked-bank') as HTMLInputElement).value).toBe('ВТБ');
    await act(async () => void (await vi.advanceTimersByTimeAsync(400)));
    await flush();
    expect((dialog().querySelector('.untracked-rule') as HTMLInputElement).value).toBe('ПЕРЕВОД НА ВКЛАД');
    const submit = () => dialog().querySelector('button[type="submit"]') as HTMLButtonElement;
    expect(submit().textContent).toBe('Это мой счёт');
    expect(submit().disabled).toBe(true);

    preview = { gain: 3, already: 2, taken: [], samples: [], regroup: 2 };
    await type(dialog().querySelector('.untracked-label') as HTMLInputElement, 'Вклад');
    expect(submit().disabled).toBe(true);
    await act(async () => void (await vi.advanceTimersByTimeAsync(400)));
    await flush();
    expect(submit().textContent).toBe('Это мой счёт · 5');
    expect(dialog().querySelector('.untracked-regroup')?.textContent).toMatch(/^2 операции сейчас/);
    await click(submit());
    await act(() => settle());
    expect(bridge.calls.find((c) => c.cmd === 'registry_edit')?.args).toEqual({
      edit: { op: 'mark_untracked', label: 'Вклад', bank: 'ВТБ', pattern: 'ПЕРЕВОД НА ВКЛАД' },
    });
    expect(document.querySelector('.notice-text')?.textContent).toBe('Свой счёт без выписок отмечен · «Вклад» — 5 переводов');
    expect(document.querySelector('dialog')).toBeNull();
  });
});
