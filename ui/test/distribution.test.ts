import { describe, expect, it } from 'vitest';
import type { BudgetAccountRow, BudgetLine, PayoutPlan } from '../src/client/records';
import {
  footerText, headingRemaining, isOffPlan, lineTitle, needFromPayout, needSentence, payoutTitle, remainingToTransfer, ruleText,
  sourceDaysText, statusText, unsigned, amountField, sentAmount, type LineStatus,
} from '../src/distribution';

const NB = '\u00a0';
// Figures carry no-break spaces inside numbers and before "₽".
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`);

function line(over: Partial<BudgetLine> = {}): BudgetLine {
  return {
    kind: 'expense', name: 'Счёт sber 3', account: 'sber/schet-3', mode: 'limit', amount: '10000.00', before: '8000.00',
    before_on: null, plan: '2000.00', fact: null, after: '10000.00', status: null, remaining: null, ...over,
  };
}

function plan(lines: BudgetLine[], over: Partial<PayoutPlan> = {}): PayoutPlan {
  return {
    source: 'Работодатель', nominal: '2025-04-20', day: '2025-04-21', salary: '151085.00', salary_estimated: false,
    income_account: 't-bank/schet-1', income_before: '0.00', before_day: '2025-04-19', available: '151085.00',
    fact_to: '2025-05-04', has_params: true, lines, ...over,
  };
}

const accounts = [
  { account: 't-bank/schet-1', name: 'Счёт t-bank 1' },
  { account: 'alfa/schet-2', name: 'Счёт alfa 2' },
] as BudgetAccountRow[];

const missing = 'У части конвертов нет остатка — сумму из выплаты не посчитать: введите остаток в строке «нет остатка».';
const enough = 'На счёте прихода уже хватает на конверты и статьи — вся выплата в накопления.';

describe('the need from the coming payout', () => {
  const savings = line({ kind: 'savings', name: 'Счёт alfa 2', account: 'alfa/schet-2', mode: null, plan: null });
  it.each([
    ['one expense line without plan, the rest planned', [line(), line({ plan: null }), savings], '0.00', missing],
    ['an on_demand line without plan', [line({ mode: 'on_demand', plan: null }), line({ plan: '1500.50' })], '0.00',
      text('Из выплаты нужно 1 501 ₽ — остальное в накопления.')],
    ['plans 0.10 + 0.20 against 0.30 already there', [line({ plan: '0.10' }), line({ kind: 'item', plan: '0.20' })], '0.30', enough],
    ['more on the account than the plans', [line({ plan: '100.00' })], '250.00', enough],
    ['other and savings lines do not count', [line({ plan: '300.00' }), line({ kind: 'other', plan: null }), savings], '100.00',
      text('Из выплаты нужно 200 ₽ — остальное в накопления.')],
  ])('%s', (_, lines, before, sentence) => {
    expect(needSentence(needFromPayout(plan(lines, { income_before: before })))).toBe(sentence);
  });

  it('is exactly zero for 0.10 + 0.20 − 0.30', () => {
    expect(needFromPayout(plan([line({ plan: '0.10' }), line({ plan: '0.20' })], { income_before: '0.30' }))).toBe('0.00');
  });

  it('counts a missing balance of the income account as zero', () => {
    expect(needFromPayout(plan([line({ plan: '10.00' })], { income_before: null }))).toBe('10.00');
  });
});

describe('transfer titles and rules', () => {
  const p = plan([]);
  it.each([
    ['savings withdrawal', line({ kind: 'savings', account: 'alfa/schet-2', plan: '-5000.00' }), 'Снять из накоплений: Счёт alfa 2 → Счёт t-bank 1'],
    ['savings withdrawal, no account', line({ kind: 'savings', account: null, plan: '-5000.00' }), 'Снять из накоплений: накопления → Счёт t-bank 1'],
    ['savings', line({ kind: 'savings', account: 'alfa/schet-2', plan: '100.00' }), 'Накопления → Счёт alfa 2'],
    ['savings, no account', line({ kind: 'savings', account: null, plan: null }), 'Накопления → накопления'],
    ['item with an account', line({ kind: 'item', name: 'Ипотека', account: 't-bank/schet-1' }), 'Ипотека → Счёт t-bank 1'],
    ['item with an unknown folder', line({ kind: 'item', name: 'Ипотека', account: 'ozon/schet-9' }), 'Ипотека → ozon/schet-9'],
    ['item without account', line({ kind: 'item', name: 'Ипотека', account: null }), 'Ипотека'],
    ['buffer', line({ kind: 'buffer', name: 'Буфер на счёте Счёт t-bank 1' }), 'Буфер на счёте Счёт t-bank 1'],
    ['expense', line(), 'Пополнить → Счёт sber 3'],
  ])('%s', (_, l, title) => {
    expect(lineTitle(l, p, accounts)).toBe(title);
  });

  it('names the income account "—" when the plan has none', () => {
    expect(lineTitle(line({ kind: 'savings', account: 'alfa/schet-2', plan: '-1.00' }), plan([], { income_account: null }), accounts))
      .toBe('Снять из накоплений: Счёт alfa 2 → —');
  });

  it('shows a withdrawal without its sign', () => {
    expect(unsigned('-5000.00')).toBe('5000.00');
  });

  it.each([
    [line({ kind: 'buffer', amount: '20000.00' }), text('буфер 20 000 ₽')],
    [line({ kind: 'buffer', amount: null }), 'буфер '],
    [line({ kind: 'savings' }), 'остаток'],
    [line({ kind: 'item' }), 'обязательная статья'],
    [line({ kind: 'other' }), 'вне плана'],
    [line({ mode: 'on_demand' }), 'по потребности'],
    [line({ mode: 'limit', amount: '10000.00' }), text('до лимита 10 000 ₽')],
    [line({ mode: 'fixed', amount: null }), 'фикс. сумма'],
    [line({ mode: null }), ''],
  ])('rule of %j', (l, rule) => {
    expect(ruleText(l)).toBe(rule);
  });

  it.each([
    [plan([]), '2025-05-05', 'Выплата 20 апреля · Работодатель'],
    [plan([], { nominal: null, day: '2024-11-05' }), '2025-05-05', 'Выплата 5 ноября 2024 · Работодатель'],
    [plan([], { source: null }), '2025-05-05', 'Следующая выплата · по текущим остаткам'],
  ])('payout title %#', (p2, today, title) => {
    expect(payoutTitle(p2, today)).toBe(title);
  });
});

describe('marks and the footer', () => {
  it.each([
    ['10000.00', '9000.50', true],
    ['10000.00', '9999.50', false],
    ['10000.00', '10001.00', true],
    ['10000.00', null, false],
    [null, '5.00', false],
  ])('plan %s, fact %s: off plan %s', (p, fact, off) => {
    expect(isOffPlan(line({ plan: p, fact }))).toBe(off);
  });

  it.each([
    ['0.40', 'переводить не нужно'],
    ['-0.99', 'переводить не нужно'],
    ['1.00', 'сделано'],
  ])('a done line with plan %s reads "%s"', (p, shown) => {
    expect(statusText({ ...line({ plan: p }), status: 'done' as LineStatus })).toBe(shown);
  });

  it.each([
    ['all lines stay', [line({ status: 'stays' }), line({ status: null })], 'Сделано 0 из 0.'],
    ['pending, partial and unknown', [
      line({ status: 'pending', remaining: '2000.00' }),
      line({ status: 'partial', remaining: '0.50' }),
      line({ status: 'done', remaining: '7.00' }),
      line({ status: 'unknown' }),
    ], text('Сделано 1 из 4; осталось перевести 2 001 ₽ — и строки, которые пока не проверить.')],
    ['all done', [line({ status: 'done' }), line({ status: 'stays' })], 'Сделано 1 из 1.'],
  ])('footer: %s', (_, lines, footer) => {
    expect(footerText(plan(lines))).toBe(footer);
  });

  it.each([
    ['balances unknown', [line({ status: 'pending', remaining: '2000.00' }), line({ status: 'unknown' })], null],
    ['all known', [line({ status: 'pending', remaining: '2000.00' }), line({ status: 'partial', remaining: '0.50' })],
      text('2 001 ₽')],
    ['nothing left', [line({ status: 'done', remaining: '0.00' }), line({ status: 'stays' })], null],
  ])('heading figure: %s', (_, lines, figure) => {
    expect(headingRemaining(plan(lines))).toBe(figure);
  });

  it('adds remaining sums in kopecks', () => {
    const lines = [line({ status: 'pending', remaining: '0.10' }), line({ status: 'partial', remaining: '0.20' })];
    expect(remainingToTransfer(plan(lines))).toBe('0.30');
  });
});

describe('settings texts', () => {
  it.each([
    [[], 'по факту поступления'],
    [[10], '10-го'],
    [[5, 20], '5 и 20'],
    [[1, 10, 20], '1, 10 и 20'],
  ])('days %j read "%s"', (days, shown) => {
    expect(sourceDaysText(days)).toBe(shown);
  });

  it.each([
    ['26562.50', '26562,50'],
    ['26562.49', '26562,49'],
    ['20000.00', '20000'],
    ['-0.50', '-0,50'],
    ['-3.05', '-3,05'],
    ['0.00', '0'],
    [null, ''],
  ])('%s opens as %j', (amount, shown) => {
    expect(amountField(amount)).toBe(shown);
  });

  it.each([
    ['26562,50', '26562.50', '26562.50'],
    ['20000', '20000.00', '20000.00'],
    ['26563', '26562.50', '26563'],
    ['26 562,50', '26562.50', '26 562,50'],
    ['', null, ''],
    ['5000', null, '5000'],
  ])('the field %j over the stored %j sends %j', (field, stored, sent) => {
    expect(sentAmount(field, stored)).toBe(sent);
  });
});
