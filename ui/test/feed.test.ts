import { describe, expect, it } from 'vitest';
import type { OpsTotals } from '../src/client/records';
import {
  feedQuery, feedSubtitle, feedTotalsText, groupChoiceOf, groupChoices, isActive, wholeRangePeriod, withCategory,
  withGroupChoice, type Filter,
} from '../src/feed/filter';
import { exportChoices, exportedText, progressShare } from '../src/feed/ExportMenu';
import { emptyTotals } from '../src/oprows';
import { account } from './records';

const NB = '\u00a0';
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`).replace(/≈ /g, `≈${NB}`).replace(/-/g, '\u2212');
const totals = (over: Partial<OpsTotals>): OpsTotals => ({ ...emptyTotals(), ...over });

describe('feedTotalsText', () => {
  it.each<[string, Partial<OpsTotals>, string]>([
    ['nothing counted', {}, ''],
    ['spending only: its signed sum', { spending: 4, spending_rub: '-1234.50' }, '-1 235 ₽'],
    ['income only', { income: 1, income_rub: '500.00' }, '+500 ₽'],
    ['neutral only', { neutral: 2, neutral_rub: '-10.00' }, '-10 ₽'],
    [
      'spending with income and neutral: no neutral sum',
      { spending: 3, spending_rub: '-900.00', income: 1, income_rub: '100.49', neutral: 5, neutral_rub: '77.00' },
      'траты -900 ₽ · поступления +100 ₽',
    ],
    ['income with neutral', { income: 1, income_rub: '100.00', neutral: 5, neutral_rub: '77.00' }, 'поступления +100 ₽'],
    ['approximate', { spending: 1, spending_rub: '-5826190.55', approx: true }, '≈ -5 826 191 ₽'],
    ['three without a rate', { spending: 2, spending_rub: '-10.00', unpriced: 3 }, '-10 ₽ · 3 без курса ЦБ'],
    ['only unpriced', { unpriced: 3 }, '3 без курса ЦБ'],
  ])('%s', (_, over, expected) => {
    expect(feedTotalsText(totals(over))).toBe(text(expected));
  });

  it('joins the count and the totals only for an active filter', () => {
    const t = totals({ spending: 2453, spending_rub: '-5826190.55', approx: true });
    expect(feedSubtitle(2453, t, true)).toBe(text('2 453 операции · ≈ -5 826 191 ₽'));
    expect(feedSubtitle(2453, t, false)).toBe(text('2 453 операции'));
    expect(feedSubtitle(1, t, true)).toMatch(/^1 операция · /);
    expect(feedSubtitle(0, totals({}), true)).toBe('0 операций');
  });
});

describe('wholeRangePeriod', () => {
  const accounts = [account({ data_from: '2024-03-01' }), account({ id: 'b', data_from: '2024-01-01' })];
  it.each([
    ['covers all data', { kind: 'custom', start: '2024-01-01', end: '2025-05-05' }, null],
    ['covers more than all data', { kind: 'year', start: '2023-01-01', end: '2025-05-05' }, null],
    ['starts late', { kind: 'month', start: '2025-05-01', end: '2025-05-05' }, { kind: 'custom', start: '2024-01-01', end: '2025-05-05' }],
    ['ends before today', { kind: 'year', start: '2023-01-01', end: '2024-12-31' }, { kind: 'custom', start: '2024-01-01', end: '2025-05-05' }],
  ] as const)('%s', (_, period, expected) => {
    expect(wholeRangePeriod(accounts, period, '2025-05-05')).toEqual(expected);
  });
  it('is none without accounts', () => {
    expect(wholeRangePeriod([], { kind: 'month', start: '2025-05-01', end: '2025-05-05' }, '2025-05-05')).toBeNull();
  });
});

describe('group choice', () => {
  it.each<[Filter, string]>([
    [{ text: '', group: 'поступление', code: 'salary' }, 'salary'],
    [{ text: '', group: 'поступление' }, 'income'],
    [{ text: '', group: 'поступление', notCode: 'salary' }, 'income'],
    [{ text: '', group: 'трата' }, 'трата'],
    [{ text: '' }, ''],
  ])('%o → %s', (filter, choice) => {
    expect(groupChoiceOf(filter)).toBe(choice);
    expect(groupChoices(filter).filter((c) => c.value === choice)).toHaveLength(1);
  });

  it('captions the salary and income choices and adds a choice for a group brought by a route', () => {
    const captions = (f: Filter) => groupChoices(f).map((c) => c.label);
    expect(captions({ text: '' })).toEqual([
      'Все', 'Траты', 'Зарплата', 'Прочие поступления', 'Переводы', 'Конвертация', 'Без пары', 'Вне итогов',
    ]);
    expect(captions({ text: '', group: 'внутри' }).slice(-1)).toEqual(['внутри']);
    expect(groupChoices({ text: '', group: 'внутри' }).at(-1)?.hint).toBe('Автоперевод банка между текущим счётом и вкладом.');
    expect(groupChoices({ text: '' }).find((c) => c.value === 'перевод')?.hint).toMatch(/^Между своими счетами/);
  });

  it('replaces group, category and codes, keeping text and account', () => {
    const f: Filter = { text: 'кофе', account: 'a', category: 'Кафе', group: 'трата' };
    expect(withGroupChoice(f, 'salary')).toEqual({ text: 'кофе', account: 'a', group: 'поступление', code: 'salary' });
    expect(withGroupChoice(f, 'income')).toEqual({ text: 'кофе', account: 'a', group: 'поступление', notCode: 'salary' });
    expect(withGroupChoice(f, '')).toEqual({ text: 'кофе', account: 'a' });
    expect(withGroupChoice(f, 'внутри')).toEqual({ text: 'кофе', account: 'a', group: 'внутри' });
  });
});

describe('query', () => {
  const may = { kind: 'month', start: '2025-05-01', end: '2025-05-05' } as const;

  it('leaves out a blank text and empty fields', () => {
    expect(feedQuery({ text: '   ' }, '   ', may, 300)).toEqual({ start: '2025-05-01', end: '2025-05-05', limit: 300 });
    expect(feedQuery({ text: '', account: '', notCode: 'salary', group: 'поступление' }, ' ромашка ', may, 600)).toEqual({
      start: '2025-05-01', end: '2025-05-05', text: 'ромашка', group: 'поступление', not_code: 'salary', limit: 600,
    });
    expect(isActive({ text: '   ' })).toBe(false);
    expect(isActive({ text: ' x ' })).toBe(true);
    expect(isActive({ text: '', account: 'a' })).toBe(true);
  });

  it('lets a category clear group, code and not-code, and "all categories" clear the category only', () => {
    const f: Filter = { text: 'x', account: 'a', group: 'поступление', code: 'salary', notCode: 'salary' };
    expect(withCategory(f, 'Супермаркеты')).toEqual({ text: 'x', account: 'a', category: 'Супермаркеты' });
    expect(withCategory({ text: '', group: 'трата', category: 'Кафе' }, undefined)).toEqual({ text: '', group: 'трата', category: undefined });
  });
});

describe('export', () => {
  it.each<[number, boolean, string]>([
    [1, false, `Выгружена 1 операция: ~/ops.csv`],
    [3, false, `Выгружено 3 операции: ~/ops.csv`],
    [21, false, `Выгружена 21 операция: ~/ops.csv`],
    [2455, false, `Выгружено 2${NB}455 операций: ~/ops.csv`],
    [2455, true, 'Выгружено: ~/ops.csv'],
  ])('says %i operations (private: %s)', (count, hidden, expected) => {
    expect(exportedText({ path: '~/ops.csv', count, internal: 0 }, hidden)).toBe(expected);
  });

  it('says the moves to and from a deposit that the journal holds and the feed leaves out', () => {
    expect(exportedText({ path: '~/b.journal', count: 2455, internal: 21 }, false)).toBe(
      `Выгружено 2${NB}455 операций и 21 операция внутри счёта (на вклад и обратно), которых нет в ленте: ~/b.journal`,
    );
    expect(exportedText({ path: '~/b.journal', count: 3, internal: 2 }, false)).toBe(
      'Выгружено 3 операции и 2 операции внутри счёта (на вклад и обратно), которых нет в ленте: ~/b.journal',
    );
    expect(exportedText({ path: '~/b.journal', count: 3, internal: 2 }, true)).toBe('Выгружено: ~/b.journal');
  });

  it('offers every form of the wire, the table first', () => {
    expect(exportChoices.map((c) => c.format)).toEqual(['csv', 'journal']);
  });

  it('shows the part written once the first progress came', () => {
    expect(progressShare(null)).toBeNull();
    expect(progressShare({ done: 0, total: 0 })).toBeNull();
    expect(progressShare({ done: 250, total: 1000 })).toBe(0.25);
    expect(progressShare({ done: 1200, total: 1000 })).toBe(1);
  });
});
