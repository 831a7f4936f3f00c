import { useState } from 'preact/hooks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BooksProvider, type PayPeriod } from '../src/client';
import type { Period } from '../src/format';
import { currentPayout, PeriodPicker, periodOf, pickerCaption, shiftPayout, shiftPeriod } from '../src/period';
import { byLabel, byText, click, fire, flush, mount, type, unmountAll } from './dom';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { payPeriods: (): Promise<unknown> => Promise.resolve([]) };
  const b = fakeBridge((cmd) => (cmd === 'pay_periods' ? state.payPeriods() : Promise.resolve({ today: '2025-05-10', accounts: [] })));
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

const pays: PayPeriod[] = [
  { start: '2025-02-25', end: '2025-03-24', source: 'Работодатель', nominal: null },
  { start: '2025-03-25', end: '2025-04-24', source: 'Работодатель', nominal: null },
  { start: '2025-04-25', end: '2025-05-24', source: 'Работодатель', nominal: null },
];

describe('calendar periods', () => {
  it.each([
    ['month', '2025-05-10', '2025-05-10', '2025-05-01', '2025-05-10'],
    ['month', '2024-02-15', '2025-05-10', '2024-02-01', '2024-02-29'],
    ['quarter', '2025-05-10', '2025-05-10', '2025-04-01', '2025-05-10'],
    ['quarter', '2024-12-31', '2025-05-10', '2024-10-01', '2024-12-31'],
    ['year', '2025-05-10', '2025-05-10', '2025-01-01', '2025-05-10'],
    ['year', '2024-07-01', '2025-05-10', '2024-01-01', '2024-12-31'],
  ] as const)('%s holding %s (today %s) is %s…%s', (kind, day, today, start, end) => {
    expect(periodOf(kind, day, today)).toEqual({ kind, start, end });
  });

  it.each([
    [{ kind: 'quarter', start: '2025-04-01', end: '2025-05-10' }, -1, '2025-05-10', { start: '2025-01-01', end: '2025-03-31' }],
    [{ kind: 'quarter', start: '2025-04-01', end: '2025-05-10' }, 1, '2025-05-10', null],
    [{ kind: 'month', start: '2025-03-01', end: '2025-03-31' }, -1, '2025-03-31', { start: '2025-02-01', end: '2025-02-28' }],
    [{ kind: 'month', start: '2025-01-01', end: '2025-01-31' }, -1, '2025-05-10', { start: '2024-12-01', end: '2024-12-31' }],
    [{ kind: 'month', start: '2024-12-01', end: '2024-12-31' }, 1, '2025-01-01', { start: '2025-01-01', end: '2025-01-01' }],
    [{ kind: 'year', start: '2023-01-01', end: '2023-12-31' }, 1, '2025-05-10', { start: '2024-01-01', end: '2024-12-31' }],
    [{ kind: 'custom', start: '2025-01-01', end: '2025-01-31' }, -1, '2025-05-10', null],
  ] as const)('%o stepped by %i (today %s) gives %o', (period, step, today, expected) => {
    const got = shiftPeriod(period, step, today);
    expect(got && { start: got.start, end: got.end }).toEqual(expected);
    if (got) expect(got.kind).toBe(period.kind);
  });
});

describe('salary periods', () => {
  it.each([
    ['2025-04-25', { start: '2025-03-25', end: '2025-04-24' }, 'pay day: the period that just closed'],
    ['2025-04-26', { start: '2025-04-25', end: '2025-04-26' }, 'the day after: the new period so far'],
    ['2025-02-25', { start: '2025-02-25', end: '2025-02-25' }, 'the first pay day has nothing before it'],
    ['2025-01-10', null, 'before any payout'],
  ])('on %s: %o (%s)', (today, expected, _why) => {
    expect(currentPayout(pays, today)).toEqual(expected && { kind: 'payout', ...expected });
  });

  it('steps between payouts but never to one that starts after today', () => {
    const shown: Period = { kind: 'payout', start: '2025-03-25', end: '2025-04-24' };
    expect(shiftPayout(pays, shown, -1, '2025-04-26')).toEqual({ kind: 'payout', start: '2025-02-25', end: '2025-03-24' });
    expect(shiftPayout(pays, shown, 1, '2025-04-26')).toEqual({ kind: 'payout', start: '2025-04-25', end: '2025-04-26' });
    expect(shiftPayout(pays, shown, 1, '2025-04-24')).toBeNull();
    expect(shiftPayout(pays, { ...shown, start: '2025-02-25' }, -1, '2025-04-26')).toBeNull();
    expect(shiftPayout(pays, { ...shown, start: '2024-12-01' }, 1, '2025-04-26')).toBeNull();
  });

  it('writes the caption from the pay day', () => {
    expect(pickerCaption({ kind: 'payout', start: '2025-04-25', end: '2025-04-25' }, '2025-04-25')).toBe('С зарплаты 25 апреля');
    expect(pickerCaption({ kind: 'payout', start: '2025-03-25', end: '2025-04-24' }, '2025-04-25'))
      .toBe('25 марта – 24 апреля · с зарплаты 25 марта');
    expect(pickerCaption({ kind: 'month', start: '2025-05-01', end: '2025-05-10' }, '2025-05-10')).toBe('Май 2025');
  });
});

describe('PeriodPicker', () => {
  let current: Period;

  async function mountPicker(today: string, initial: Period) {
    current = initial;
    function Live() {
      const [value, setValue] = useState(initial);
      current = value;
      return <PeriodPicker value={value} onChange={setValue} today={today} />;
    }
    const root = await mount(<BooksProvider><Live /></BooksProvider>);
    await flush();
    return root;
  }

  const kind = (root: HTMLElement, label: string) => click(byText(root, '[role="radio"]', label));
  const caption = (root: HTMLElement) => root.querySelector('.period-caption')?.textContent;
  const arrow = (root: HTMLElement, which: 'Предыдущий период' | 'Следующий период') => byLabel(root, which) as HTMLButtonElement;

  beforeEach(() => {
    bridge.calls.length = 0;
    bridge.state.payPeriods = () => Promise.resolve(pays);
  });
  afterEach(unmountAll);

  it('on 10 May gives the quarter to today with the next arrow disabled', async () => {
    const root = await mountPicker('2025-05-10', { kind: 'month', start: '2025-05-01', end: '2025-05-10' });
    expect(arrow(root, 'Следующий период').disabled).toBe(true);
    await kind(root, 'Квартал');
    expect(current).toEqual({ kind: 'quarter', start: '2025-04-01', end: '2025-05-10' });
    expect(caption(root)).toBe('1 апреля — 10 мая');
    expect(arrow(root, 'Следующий период').disabled).toBe(true);

    await click(arrow(root, 'Предыдущий период'));
    expect(current).toEqual({ kind: 'quarter', start: '2025-01-01', end: '2025-03-31' });
    expect(arrow(root, 'Следующий период').disabled).toBe(false);
  });

  it('on the 31st steps back to the whole month before', async () => {
    const root = await mountPicker('2025-03-31', { kind: 'month', start: '2025-03-01', end: '2025-03-31' });
    await click(arrow(root, 'Предыдущий период'));
    expect(current).toEqual({ kind: 'month', start: '2025-02-01', end: '2025-02-28' });
    expect(caption(root)).toBe('Февраль 2025');
  });

  it('without a payout source keeps the period and says why until the next choice', async () => {
    bridge.state.payPeriods = () => Promise.resolve([]);
    const start: Period = { kind: 'month', start: '2025-05-01', end: '2025-05-10' };
    const root = await mountPicker('2025-05-10', start);
    await kind(root, 'С зарплаты');
    expect(current).toEqual(start);
    expect(root.querySelector('.period-message')?.textContent).toBe('Зарплат не найдено: отметьте источник выплат в справочнике');

    await kind(root, 'Год');
    expect(root.querySelector('.period-message')).toBeNull();
    expect(current).toEqual({ kind: 'year', start: '2025-01-01', end: '2025-05-10' });
  });

  it('treats a failing pay_periods as no payouts', async () => {
    bridge.state.payPeriods = () => Promise.reject('база: занята');
    const root = await mountPicker('2025-05-10', { kind: 'month', start: '2025-05-01', end: '2025-05-10' });
    await kind(root, 'С зарплаты');
    expect(current.kind).toBe('month');
    expect(root.querySelector('.period-message')).not.toBeNull();
  });

  it('on a pay day picks the closed period, steps by payouts and keeps its dates as custom', async () => {
    const root = await mountPicker('2025-04-25', { kind: 'month', start: '2025-04-01', end: '2025-04-25' });
    await kind(root, 'С зарплаты');
    expect(current).toEqual({ kind: 'payout', start: '2025-03-25', end: '2025-04-24' });
    await flush();
    expect(arrow(root, 'Следующий период').disabled).toBe(false);
    await click(arrow(root, 'Следующий период'));
    expect(current).toEqual({ kind: 'payout', start: '2025-04-25', end: '2025-04-25' });
    expect(caption(root)).toBe('С зарплаты 25 апреля');
    expect(arrow(root, 'Следующий период').disabled).toBe(true);

    await click(arrow(root, 'Предыдущий период'));
    await kind(root, 'Даты');
    expect(current).toEqual({ kind: 'custom', start: '2025-03-25', end: '2025-04-24' });
    expect(root.querySelector('.period-caption')).toBeNull();
  });

  it('takes a custom date only when it is a day in order, typed day first', async () => {
    const root = await mountPicker('2025-05-10', { kind: 'custom', start: '2025-03-01', end: '2025-04-30' });
    const [from, to] = [...root.querySelectorAll<HTMLInputElement>('.period-date input')];
    expect([from!.type, from!.value, to!.value]).toEqual(['text', '01.03.2025', '30.04.2025']);
    const problem = (input: HTMLInputElement) => input.parentElement!.querySelector('.day-field-problem')?.textContent ?? null;
    const set = async (input: HTMLInputElement, value: string) => {
      await type(input, value);
      await fire(input, new FocusEvent('blur'));
    };
    // Wrong days: none, no such day, after the last day, after today. Each stays as typed,
    // and the field says which day it holds instead.
    for (const [input, text, said] of [
      [from!, '', 'Введите день как ДД.ММ.ГГГГ — оставлен 01.03.2025'],
      [from!, '31.02.2025', 'Нет такого дня — оставлен 01.03.2025'],
      [from!, '01.05.2025', 'Не позже 30.04.2025 — оставлен 01.03.2025'],
      [to!, '11.05.2025', 'Не позже 10.05.2025 — оставлен 30.04.2025'],
      [to!, '2025-05-32', 'Нет такого дня — оставлен 30.04.2025'],
    ] as const) {
      await set(input, text);
      expect([input.value, problem(input)], text).toEqual([text, said]);
      expect(current).toEqual({ kind: 'custom', start: '2025-03-01', end: '2025-04-30' });
    }
    await set(from!, '03.02.2025');
    expect(problem(from!)).toBeNull();
    await set(to!, '10.05.2025');
    expect(current).toEqual({ kind: 'custom', start: '2025-02-03', end: '2025-05-10' });
    expect([from!.value, to!.value]).toEqual(['03.02.2025', '10.05.2025']);
  });
});
