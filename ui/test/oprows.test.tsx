import { options, render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { ListRow } from '../src/components/list';
import type { OpRow } from '../src/client/records';
import {
  DayOpList, daySum, emptyTotals, groupByDay, opKind, opNote, opSubtitle, opTitle, OperationRow, withParty,
} from '../src/oprows';
import { click, mount, unmountAll } from './dom';
import { op } from './records';

afterEach(unmountAll);

const NB = '\u00a0';
const MINUS = '\u2212';
const today = '2024-06-03';
const transfer = { account: 'alfa/2', account_name: 'Накопительный', amount: '500.00', currency: 'RUB' };

describe('opKind', () => {
  it.each([
    ['a cancelled refund is cancelled', { mark: 'cancel', group: 'поступление' }, 'cancel', 'Отменена', 'ban', 'muted'],
    ['a refund', { mark: 'refund', group: 'поступление' }, 'refund', 'Возврат', 'undo', 'warning'],
    ['salary', { group: 'поступление', category_code: 'salary' }, 'salary', 'От работодателя', 'briefcase', 'good'],
    ['other income', { group: 'поступление', category_code: 'interest' }, 'income', 'Поступление', 'arrow-down-left', 'good'],
    ['spending', { group: 'трата' }, 'spending', 'Трата', 'arrow-up-right', 'critical'],
    ['unmatched', { group: 'без пары' }, 'unmatched', 'Свой перевод без пары', 'triangle-alert', 'warning'],
    ['own transfer', { group: 'перевод' }, 'own', 'Свой перевод', 'arrows-left-right', 'neutral'],
    ['conversion', { group: 'конвертация' }, 'own', 'Конвертация', 'arrows-circle', 'neutral'],
    ['inside an account', { group: 'внутри' }, 'own', 'Внутри счёта', 'circle-dot', 'neutral'],
    ['outside the totals', { group: 'вне итогов' }, 'own', 'Вне итогов', 'bank', 'neutral'],
    ['an unknown group keeps its text', { group: 'новое' }, 'own', 'новое', 'arrows-left-right', 'neutral'],
  ] as const)('%s', (_, over, kind, caption, icon, tone) => {
    expect(opKind(op(over as Partial<OpRow>))).toEqual({ kind, caption, icon, tone });
  });
});

describe('opTitle', () => {
  it.each([
    ['a paired transfer names both accounts', op({ counterpart: transfer, amount: '-500.00' }), false, 'Текущий → Накопительный'],
    ['the incoming side in a mixed list', op({ counterpart: transfer, amount: '500.00' }), false, 'Текущий → Накопительный'],
    ['the incoming side in its account', op({ counterpart: transfer, amount: '500.00' }), true, 'Накопительный → Текущий'],
    ['the outgoing side in its account', op({ counterpart: transfer, amount: '-500.00' }), true, 'Текущий → Накопительный'],
    ['the party first', op({ party: 'Пятёрочка', title: 'PYATEROCHKA' }), false, 'Пятёрочка'],
    ['else the title', op({ title: 'PYATEROCHKA' }), false, 'PYATEROCHKA'],
    ['else a dash', op({ title: '' }), false, '—'],
  ])('%s', (_, row, inAccount, title) => {
    expect(opTitle(row, inAccount)).toBe(title);
  });
});

describe('subtitle', () => {
  it.each([
    ['booked two days later', op({ date: '2024-05-31', day: '2024-06-02', time: '14:05:33' }), false,
      { category: 'Супермаркеты', time: '14:05', booked: 'проведено 02.06', account: 'Текущий' }],
    ['cancelled', op({ mark: 'cancel' }), false, { category: 'отменена', time: null, booked: null, account: 'Текущий' }],
    ['outside the totals', op({ group: 'вне итогов', category: 'Продажа имущества' }), false,
      { category: 'Продажа имущества · вне итогов', time: null, booked: null, account: 'Текущий' }],
    ['a conversion without its other currency', op({ group: 'конвертация', fx_unpaired: true }), false,
      { category: 'второй валюты нет в выписках', time: null, booked: null, account: 'Текущий' }],
    ['an own transfer: its group, no account beside the other side', op({ group: 'перевод', counterpart: transfer }), false,
      { category: 'Свой перевод', time: null, booked: null, account: null }],
    ['unmatched', op({ group: 'без пары' }), false, { category: 'Свой перевод без пары', time: null, booked: null, account: 'Текущий' }],
    ['by party, in its account', op({ category: 'Магазин 3', category_party: true }), true,
      { category: 'Магазин 3 · по стороне', time: null, booked: null, account: null }],
  ])('%s', (_, row, inAccount, parts) => {
    expect(opSubtitle(row, inAccount)).toEqual(parts);
  });

  it('joins the parts with dots and names the account by a wallet icon', async () => {
    const row = op({ date: '2024-05-31', day: '2024-06-02', time: '09:30:00' });
    const root = await mount(<OperationRow op={row} selected={false} onSelect={() => undefined} inAccount={false} />);
    expect(root.querySelector('.list-row-subtitle')!.textContent).toBe('Супермаркеты · 09:30 · проведено 02.06 · Текущий');
    expect(root.querySelector('.op-account')!.getAttribute('title')).toBe('Счёт: Текущий');
    expect(root.querySelector('.op-account [aria-label="счёт"]')).not.toBeNull();
    expect(root.querySelector('.list-row-value')!.textContent).toBe(`${MINUS}100,00${NB}₽`);
    expect(root.querySelector('[data-row-id]')!.getAttribute('data-row-id')).toBe('1');
  });

  it('shows an incoming amount with a plus in the good colour, a cancelled one struck through', async () => {
    const root = await mount(
      <>
        <OperationRow op={op({ id: 1, amount: '250.00', group: 'поступление' })} selected={false} onSelect={() => undefined} inAccount={false} />
        <OperationRow op={op({ id: 2, mark: 'cancel' })} selected={false} onSelect={() => undefined} inAccount={false} />
      </>,
    );
    const values = [...root.querySelectorAll('.list-row-value .num')];
    expect(values.map((v) => [v.textContent, v.className])).toEqual([
      [`+250,00${NB}₽`, 'num op-good'],
      [`${MINUS}100,00${NB}₽`, 'num op-cancelled'],
    ]);
  });
});

describe('opNote', () => {
  it.each([
    ['the other side of a conversion, without its minus',
      op({ amount: '9250.00', counterpart: { ...transfer, amount: '-100.00', currency: 'USD' } }), `→ 100,00${NB}$`],
    ['a transfer in the same currency has none', op({ counterpart: transfer }), null],
    ['a purchase in another currency', op({ op_amount: '-12.50', op_currency: 'EUR' }), `${MINUS}12,50${NB}€`],
    ['the operation currency equal to the account\'s', op({ op_amount: '-100.00', op_currency: 'RUB' }), null],
    ['roubles of a foreign account', op({ currency: 'USD', amount: '-10.00', amount_rub: '-925.40' }), `≈${NB}${MINUS}925${NB}₽`],
    ['a foreign account without a rate', op({ currency: 'USD', amount: '-10.00', amount_rub: null }), null],
    ['roubles need no note', op(), null],
  ])('%s', (_, row, note) => {
    expect(opNote(row)).toBe(note);
  });
});

describe('small helpers', () => {
  it('withParty, emptyTotals and groupByDay', () => {
    expect(withParty('Магазин', true)).toBe('Магазин · по стороне');
    expect(withParty('Магазин', false)).toBe('Магазин');
    expect(emptyTotals()).toEqual({
      spending_rub: '0.00', income_rub: '0.00', neutral_rub: '0.00', spending: 0, income: 0, neutral: 0, approx: false, unpriced: 0,
    });
    // Runs of one date in the given order: a date coming back starts a new run.
    const rows = [op({ id: 1, date: '2024-06-02' }), op({ id: 2, date: '2024-06-02' }), op({ id: 3, date: '2024-06-01' }), op({ id: 4, date: '2024-06-02' })];
    expect(groupByDay(rows).map((g) => [g.date, g.ops.map((o) => o.id)])).toEqual([
      ['2024-06-02', [1, 2]], ['2024-06-01', [3]], ['2024-06-02', [4]],
    ]);
  });
});

describe('daySum', () => {
  it.each([
    ['tenths that floats would miss', [op({ amount_rub: '0.10' }), op({ amount_rub: '0.20' }), op({ amount_rub: '-0.30' })], '0.00', false],
    ['neutral, cancelled and unpriced rows left out', [
      op({ amount_rub: '-100.00' }), op({ group: 'перевод', amount_rub: '-5000.00' }),
      op({ mark: 'cancel', amount_rub: '-70.00' }), op({ currency: 'USD', amount_rub: null }),
    ], '-100.00', false],
    ['a dollar row makes it approximate', [op({ amount_rub: '-100.00' }), op({ currency: 'USD', amount_rub: '-925.40' })], '-1025.40', true],
  ])('%s', (_, rows, rub, approx) => {
    expect(daySum(rows)).toEqual({ rub, approx });
  });
});

describe('DayOpList', () => {
  const figures = (root: HTMLElement) =>
    [...root.querySelectorAll('.list-section-head')].map((h) => [
      h.querySelector('.list-section-title')!.textContent,
      h.querySelector('.list-section-figure')?.textContent ?? null,
    ]);

  it('heads each day with its sum, and none for a sum of zero or a day of own movements', async () => {
    const rows = [
      op({ id: 1, date: '2024-06-03', amount_rub: '0.10' }), op({ id: 2, date: '2024-06-03', amount_rub: '0.20' }),
      op({ id: 3, date: '2024-06-03', amount_rub: '-0.30' }),
      op({ id: 4, date: '2024-06-02', group: 'перевод', amount_rub: '-500.00' }), op({ id: 5, date: '2024-06-02', mark: 'cancel' }),
      op({ id: 6, date: '2024-05-31', currency: 'USD', amount: '-10.00', amount_rub: '-925.60' }),
      op({ id: 7, date: '2024-05-30', amount: '1500.40', amount_rub: '1500.40', group: 'поступление' }),
    ];
    const root = await mount(<DayOpList ops={rows} today={today} onSelect={() => undefined} />);
    expect(figures(root)).toEqual([
      ['Сегодня', null],
      ['Вчера', null],
      ['Пятница, 31 мая', `≈${NB}${MINUS}926${NB}₽`],
      ['Четверг, 30 мая', `+1${NB}500${NB}₽`],
    ]);
  });

  it('heads a day cut short with the whole day from the answer and how much of it shows', async () => {
    const rows = [
      op({ id: 1, date: '2024-06-03', amount_rub: '-100.00' }), op({ id: 2, date: '2024-06-03', amount_rub: '-200.00' }),
    ];
    const days = [{ date: '2024-06-03', sum_rub: '-20661.00', approx: false, count: 10 }];
    const root = await mount(<DayOpList ops={rows} days={days} today={today} onSelect={() => undefined} />);
    expect(figures(root)).toEqual([['Сегодня', `${MINUS}20${NB}661${NB}₽`]]);
    expect(root.querySelector('.list-section-note')!.textContent).toBe('показаны 2 из 10');

    // A whole day says nothing of how much shows.
    unmountAll();
    const whole = await mount(
      <DayOpList ops={rows} days={[{ ...days[0]!, sum_rub: '-300.00', count: 2 }]} today={today} onSelect={() => undefined} />,
    );
    expect(figures(whole)).toEqual([['Сегодня', `${MINUS}300${NB}₽`]]);
    expect(whole.querySelector('.list-section-note')).toBeNull();
  });

  it('with balances, heads a day with its balance and leaves out the unknown ones', async () => {
    const rows = [
      op({ id: 1, date: '2024-06-03', counterpart: transfer, amount: '500.00' }),
      op({ id: 2, date: '2024-06-01' }),
    ];
    const balances = { '2024-06-03': '12500.50', '2024-06-01': null };
    const root = await mount(<DayOpList ops={rows} today={today} onSelect={() => undefined} balances={balances} />);
    expect(figures(root)).toEqual([['Сегодня', `остаток 12${NB}500,50${NB}₽`], ['Суббота, 1 июня', null]]);
    // In an account's list: the incoming transfer from this account's side, no account label.
    expect(root.querySelector('.list-row-title')!.textContent).toBe('Накопительный → Текущий');
    expect(root.querySelector('.op-account')).toBeNull();
  });

  it('shows the empty text without operations', async () => {
    const root = await mount(<DayOpList ops={[]} today={today} onSelect={() => undefined} />);
    expect(root.textContent).toBe('Операций нет');
    const other = await mount(<DayOpList ops={[]} today={today} onSelect={() => undefined} emptyText="Ничего не найдено" />);
    expect(other.textContent).toBe('Ничего не найдено');
  });

  it('selects by id and draws again only the rows that changed', async () => {
    const rows = [op({ id: 1 }), op({ id: 2, party: 'Аптека' }), op({ id: 3, party: 'Кафе' })];
    const picked: number[] = [];
    let list!: HTMLElement;
    const show = async (ops: OpRow[], selected: number | null) => {
      const node = <DayOpList ops={ops} today={today} selected={selected} onSelect={(o) => picked.push(o.id)} />;
      if (!list) list = await mount(node);
      else await act(() => render(node, list));
    };
    await show(rows, null);
    await click(list.querySelector('[data-row-id="2"]'));
    expect(picked).toEqual([2]);

    // A row that draws creates its ListRow element: those are the rows drawn again.
    const drawn: string[] = [];
    const previous = options.vnode;
    options.vnode = (vnode) => {
      if (vnode.type === ListRow) drawn.push((vnode.props as unknown as { rowId: string }).rowId);
      previous?.(vnode);
    };
    try {
      // A reload hands in fresh copies: only the row whose text changed is drawn again.
      const reloaded = () => rows.map((r) => (r.id === 3 ? { ...r, party: 'Кофейня' } : { ...r }));
      await show(reloaded(), null);
      expect(drawn).toEqual(['3']);
      expect(list.querySelector('[data-row-id="3"] .list-row-title')!.textContent).toBe('Кофейня');

      // A new selection draws the row it leaves and the row it marks.
      drawn.length = 0;
      await show(reloaded(), 2);
      await show(reloaded(), 1);
      expect(drawn).toEqual(['2', '1', '2']);
    } finally {
      options.vnode = previous;
    }
    expect(list.querySelector('[data-row-id="1"]')!.classList.contains('list-row-selected')).toBe(true);
    expect(list.querySelector('[data-row-id="2"]')!.classList.contains('list-row-selected')).toBe(false);
  });
});
