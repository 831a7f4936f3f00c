import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BondCard, BondMetrics, PositionRow, PricePoint } from '../src/client/records';
import { addDays } from '../src/format/days';
import { BondPanel } from '../src/invest/BondPanel';
import { costReachedOn, opKindLabel, pathCaption, quantityText } from '../src/invest/bondText';
import { mount, unmountAll } from './dom';
import { deferred, settle } from './fakeBridge';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { bond: (): Promise<unknown> => Promise.reject(new Error('нет карточки')) };
  const b = fakeBridge((cmd) => (cmd === 'invest_bond' ? state.bond() : Promise.reject(new Error(`лишняя команда ${cmd}`))));
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

const NB = '\u00a0';
const MINUS = '\u2212';
// Figures carry no-break spaces: inside numbers and before "₽" and "%".
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`).replace(/ %/g, `${NB}%`).replace(/-/g, MINUS);

function metrics(over: Partial<BondMetrics> = {}): BondMetrics {
  return {
    coupon_rate: 12.5, current_yield: 12.81, ytm: 14.276, ytc: null, duration: 2.345,
    next_coupon: '2025-06-01', next_coupon_amount: '312.50', call_date: null, rating: 'AA', risk: 'низкий',
    floating: false, amortization: false, estimated: false,
    coupons_year: '1250.00', potential: '1820.40', potential_net: '1583.75', ...over,
  };
}

function position(over: Partial<PositionRow> = {}): PositionRow {
  return {
    uid: 'B1', account: 'Брокерский', ticker: 'RU000A1', name: 'ОФЗ 26238', kind: 'bond', quantity: '10',
    price: '975.60', nkd: '12.30', average: '950.00', value: '9879.00', expected_yield: '256.00', currency: 'RUB',
    maturity: '2027-05-10', bond: metrics(), hold: null, ...over,
  };
}

function card(over: Partial<BondCard> = {}): BondCard {
  return {
    sector: 'government', nominal: '1000.00', coupons_per_year: 2, subordinated: false, qualified: false,
    flows: [{ date: '2025-06-01', kind: 'купон', amount: '625.00', estimated: true }],
    trades: [
      { day: '2025-03-01', kind: 'COUPON', quantity: 0, price: null, payment: '625.00' },
      { day: '2024-11-20', kind: 'BUY', quantity: 10, price: '950.00', payment: '-9500.00' },
      { day: '2024-11-20', kind: 'SOMETHING_NEW', quantity: 0, price: null, payment: '-4.75' },
    ],
    coupons_received: '625.00',
    path: [{ day: '2025-05-05', value: '9756.00' }],
    hold: null, value_clean: '9756.00', cost_clean: '9500.00', ...over,
  };
}

// `count` daily points from `first`, rising by a rouble a day from `start`.
function dailyPath(first: string, count: number, start = 9000): PricePoint[] {
  return Array.from({ length: count }, (_, i) => ({ day: addDays(first, i), value: `${start + i}.00` }));
}

// The chart sizes itself to its container; happy-dom lays nothing out.
beforeEach(() => {
  bridge.calls.splice(0);
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(
    () => ({ x: 0, y: 0, left: 0, top: 0, right: 300, bottom: 0, width: 300, height: 0, toJSON: () => ({}) }) as DOMRect,
  );
});
afterEach(() => {
  unmountAll();
  vi.restoreAllMocks();
});

const rowValue = (root: HTMLElement, label: string) =>
  [...root.querySelectorAll('.panel-row')].find((r) => r.querySelector('.panel-row-label')?.textContent === label)
    ?.querySelector('.panel-row-value')?.textContent;
const labels = (root: HTMLElement) => [...root.querySelectorAll('.panel-row-label')].map((l) => l.textContent);
const lines = (root: HTMLElement) =>
  [...root.querySelectorAll('.bond-panel-line')].map((l) => [
    l.querySelector('.bond-panel-line-text')!.textContent, l.querySelector('.bond-panel-line-amount')!.textContent,
  ]);

async function panel(row: PositionRow, answer?: BondCard) {
  if (answer) bridge.state.bond = () => Promise.resolve(answer);
  const root = await mount(<BondPanel position={row} onClose={() => undefined} />);
  await settle();
  return root;
}

describe('BondPanel', () => {
  it('shows a share with its head and price only, and asks for nothing', async () => {
    const share = position({
      uid: 'S2', kind: 'share', ticker: 'SBER', name: 'Сбербанк', quantity: '1200', price: '310.25', nkd: null,
      average: null, value: '372300.00', maturity: null, bond: null,
    });
    const root = await panel(share);
    expect(root.querySelector('.badge')?.textContent).toBe('акция');
    expect(root.querySelector('.bond-panel-name')?.textContent).toBe('Сбербанк');
    expect(root.querySelector('.bond-panel-sub')?.textContent).toBe(text('SBER · 1 200 шт. · 372 300,00 ₽'));
    expect(labels(root)).toEqual(['Цена']);
    expect(rowValue(root, 'Цена')).toBe(text('310,25 ₽'));
    expect(root.querySelector('.loading')).toBeNull();
    expect(bridge.calls).toEqual([]);
  });

  it('shows a bond from its row, then its card, asked for once', async () => {
    const hold = { paid: '9500.00', received: '625.00', to_come: '11250.00', total: '-120.00', sell_now: '0.00', xirr: 13.04, at_risk: '8875.00' };
    const answer = deferred<unknown>();
    bridge.state.bond = () => answer.promise;
    const row = position({ bond: metrics({ ytc: 15.1, floating: true, amortization: true, call_date: '2026-05-10' }) });
    const root = await mount(<BondPanel position={row} onClose={() => undefined} />);
    expect(root.querySelector('.loading')?.textContent).toBe('Загрузка…');
    expect(rowValue(root, 'К погашению')).toBe(text('14,28 % · к оферте 15,10 %'));
    expect(rowValue(root, 'Купон')).toBe(text('12,50 % от номинала · текущая 12,81 % · плавающий'));
    expect(rowValue(root, 'Дюрация')).toBe(`2,35${NB}г.`);
    expect(rowValue(root, 'Купоны за год')).toBe(text('1 250,00 ₽'));
    expect(rowValue(root, 'До погашения')).toBe(text('+1 820,40 ₽ · после 13 % +1 583,75 ₽'));
    expect(rowValue(root, 'Погашение')).toBe('10.05.2027 · оферта 10.05.2026 · с амортизацией');
    expect(rowValue(root, 'Цена')).toBe(text('975,60 ₽ + НКД 12,30 ₽ · средняя покупки 950,00 ₽'));

    answer.resolve(card({ hold }));
    await settle();
    expect(root.querySelector('.loading')).toBeNull();
    expect(rowValue(root, 'Уплачено')).toBe(text('9 500,00 ₽ · получено 625,00 ₽'));
    expect(rowValue(root, 'Продать сейчас')).toBe('0,00' + `${NB}₽`);
    expect(root.querySelector('.invest-good')?.textContent).toBe(`0,00${NB}₽`);
    expect(rowValue(root, 'Держать')).toBe(text('-120,00 ₽ · 13,0 % годовых от цены покупки'));
    expect(root.querySelector('.invest-critical')?.textContent).toBe(text('-120,00 ₽'));
    expect(rowValue(root, 'При дефолте')).toBe(text('не вернётся до 8 875,00 ₽'));
    expect(rowValue(root, 'Номинал')).toBe(text('1 000,00 ₽ · купонов в год 2'));
    expect(rowValue(root, 'Получено')).toBe(text('купонов 625,00 ₽'));
    expect([...root.querySelectorAll('.bond-panel-heading')].map((h) => h.textContent)).toEqual([
      'Продать сейчас или держать', 'Будущие платежи', 'Операции',
    ]);
    // A coupon moves no securities: no count; an unknown type reads as it came.
    expect(lines(root)).toEqual([
      ['01.06.2025 · купон (оценка)', text('625,00 ₽')],
      ['01.03.2025 · купон', text('+625,00 ₽')],
      [text('20.11.2024 · покупка · 10 шт. по 950,00 ₽'), text('-9 500,00 ₽')],
      ['20.11.2024 · SOMETHING_NEW', text('-4,75 ₽')],
    ]);
    // One point of the path draws nothing.
    expect(root.querySelector('.chart')).toBeNull();
    expect(root.querySelector('.bond-panel-caption')).toBeNull();
    expect(bridge.calls).toEqual([{ cmd: 'invest_bond', args: { uid: 'B1' } }]);

    // The row drawn anew, as after a change of the books: the card is not asked for again.
    await act(() => render(<BondPanel position={{ ...row, value: '9900.00' }} onClose={() => undefined} />, root));
    await settle();
    expect(root.querySelector('.bond-panel-sub')?.textContent).toBe(text('RU000A1 · 10 шт. · 9 900,00 ₽'));
    expect(bridge.calls).toHaveLength(1);
  });

  it('shows a refused card request in place of the loading line', async () => {
    bridge.state.bond = () => Promise.reject('инструмент не найден: <b>B1</b>');
    const root = await panel(position());
    expect(root.querySelector('.loading')).toBeNull();
    expect(root.querySelector('[role="alert"]')?.textContent).toBe('инструмент не найден: <b>B1</b>');
    expect(root.querySelector('b')).toBeNull();
    expect(rowValue(root, 'К погашению')).toBe(text('14,28 %'));
  });

  it('shows dashes for what a bond lacks', async () => {
    const bare = metrics({ ytm: null, coupon_rate: null, current_yield: null, duration: null, rating: '', risk: '' });
    const root = await panel(position({ maturity: null, price: null, nkd: null, average: null, bond: bare }),
      card({ nominal: null, flows: [], trades: [], path: [] }));
    expect(rowValue(root, 'К погашению')).toBe('—');
    expect(rowValue(root, 'Купон')).toBe('— от номинала · текущая —');
    expect(rowValue(root, 'Дюрация')).toBe('—');
    expect(rowValue(root, 'Погашение')).toBe('—');
    expect(rowValue(root, 'Рейтинг')).toBe('—');
    expect(rowValue(root, 'Риск')).toBe('—');
    expect(rowValue(root, 'Цена')).toBe('—');
    expect(labels(root)).not.toContain('Номинал');
    // The future payments keep their heading with none left.
    expect([...root.querySelectorAll('.bond-panel-heading')].map((h) => h.textContent)).toEqual(['Будущие платежи']);
    expect(root.querySelector('.bond-panel-heading + .bond-panel-line')?.textContent).toBe('—');
  });
});

describe('price path', () => {
  it('marks only the new year on a path of 40 days across New Year', async () => {
    const root = await panel(position(), card({ path: dailyPath('2025-12-10', 40) }));
    expect([...root.querySelectorAll('.chart-x-label')].map((l) => l.textContent)).toEqual(['2026']);
    expect(root.querySelector('.chart svg')).not.toBeNull();
  });

  it('marks months on a short path, the first point left bare', async () => {
    const root = await panel(position(), card({ path: [
      { day: '2025-05-05', value: '9756.00' }, { day: '2025-06-05', value: '9800.00' },
      { day: '2025-06-20', value: '9810.00' }, { day: '2026-01-05', value: '9900.00' },
    ] }));
    expect([...root.querySelectorAll('.chart-x-label')].map((l) => l.textContent)).toEqual(['июн', 'янв']);
  });

  // The cost is reached from the first point at or above it, to the kopeck.
  it.each([
    ['no point reaches the cost', ['9499.98', '9499.99'], '9500.00', 'Цена покупки — 9 500 ₽'],
    ['a point equals the cost', ['9499.99', '9500.00', '9600.00'], '9500.00', 'Цена покупки (9 500 ₽) — примерно к 06.05.2025'],
    ['the first point is above it', ['9600.00', '9700.00'], '9500.00', 'Цена покупки (9 500 ₽) — примерно к 05.05.2025'],
    ['no cost is known', ['9600.00', '9700.00'], null, 'Путь к номиналу'],
    ['a cost of half a rouble more rounds up', ['100.10', '100.20'], '100.50', 'Цена покупки — 101 ₽'],
  ])('%s', async (_what, values, cost, caption) => {
    const path = values.map((value, i) => ({ day: addDays('2025-05-05', i), value }));
    expect(pathCaption(path, cost, 'RUB')).toBe(text(caption));
    const root = await panel(position(), card({ path, cost_clean: cost }));
    expect(root.querySelector('.bond-panel-caption')?.textContent).toBe(text(caption));
    expect(root.querySelector('.bond-panel-caption .hint-button')).not.toBeNull();
  });

  it('compares amounts beyond the reach of floating point exactly', () => {
    const path = [{ day: '2025-05-05', value: '90071992547409.91' }, { day: '2025-05-06', value: '90071992547409.93' }];
    expect(costReachedOn(path, '90071992547409.92')).toBe('2025-05-06');
  });

  it('shows the day, the value and the distance to the cost under the pointer', async () => {
    const path = [{ day: '2025-05-05', value: '9499.40' }, { day: '2025-05-06', value: '9600.70' }];
    const root = await panel(position(), card({ path, cost_clean: '9500.00' }));
    const box = root.querySelector('.chart-box')!;
    box.dispatchEvent(new MouseEvent('mousemove', { clientX: 0, bubbles: true }));
    await settle();
    expect(root.querySelector('.chart-tip')?.textContent).toBe(text('05.05.2025' + '9 499 ₽' + 'к цене покупки -1 ₽'));
    box.dispatchEvent(new MouseEvent('mousemove', { clientX: 300, bubbles: true }));
    await settle();
    expect(root.querySelector('.chart-tip')?.textContent).toBe(text('06.05.2025' + '9 601 ₽' + 'к цене покупки +101 ₽'));
  });
});

describe('panel texts', () => {
  it.each([
    ['BOND_REPAYMENT_FULL', 'погашение'], ['BOND_TAX', 'налог с купона'], ['BROKER_FEE', 'комиссия'],
    ['toString', 'toString'], ['BUY_CARD', 'BUY_CARD'],
  ])('operation type %s reads "%s"', (kind, caption) => {
    expect(opKindLabel(kind)).toBe(caption);
  });

  it.each([['10', '10'], ['1500', '1 500'], ['0.5', '0,5'], ['12345.125', '12 345,125']])(
    'quantity %s reads "%s"', (quantity, shown) => {
      expect(quantityText(quantity)).toBe(text(shown));
    },
  );
});
