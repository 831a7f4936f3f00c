import { describe, expect, it } from 'vitest';
import type { AccountRow, OverviewWarning } from '../src/client/records';
import {
  attentionLines, balanceDateText, differenceNote, differenceText, foldLines, incomeNote, missingRatesText, periodFigures,
  rateText, ratesLine, unbalancedText,
} from '../src/overview';
import { account as anAccount } from './records';

const NB = '\u00a0';
const MINUS = '\u2212';

// Balances of mid-December 2024 unless a case says otherwise.
const account = (over: Partial<AccountRow>) => anAccount({ as_of: '2024-12-15', ...over });

describe('balanceDateText', () => {
  it.each([
    ['no balances', [account({ balance: null, as_of: null })], '2024-12-20', null],
    ['one day', [account({}), account({ as_of: '2024-12-15' })], '2024-12-20', 'на 15 декабря'],
    ['one month', [account({ as_of: '2024-12-10' }), account({ as_of: '2024-12-15' }), account({ as_of: '2024-12-03' })],
      '2024-12-20', 'на 3–15 декабря'],
    ['two months', [account({ as_of: '2024-11-28' }), account({ as_of: '2024-12-03' })], '2024-12-20', 'на 28 ноября – 3 декабря'],
    ['another year shows it', [account({ as_of: '2023-12-28' }), account({ as_of: '2024-01-03' })], '2024-12-20',
      'на 28 декабря 2023 – 3 января'],
    // Archived accounts and accounts without a balance do not set the days.
    ['archived and balance-less left out', [
      account({ as_of: '2024-12-15' }), account({ archived: true, as_of: '2024-01-02' }),
      account({ balance: null, as_of: '2024-02-02' }),
    ], '2024-12-20', 'на 15 декабря'],
  ])('%s', (_, accounts, today, text) => {
    expect(balanceDateText(accounts, today)).toBe(text);
  });
});

describe('capital texts', () => {
  it('counts the open accounts without a balance', () => {
    expect(unbalancedText([account({})])).toBeNull();
    expect(unbalancedText([account({ balance: null }), account({ balance: null, archived: true })]))
      .toBe('не учтён 1 счёт без остатка — введите его остаток');
    expect(unbalancedText([account({ balance: null }), account({ balance: null })]))
      .toBe('не учтены счета без остатка (2) — введите их остатки');
  });

  it('names the currencies without a rate', () => {
    expect(missingRatesText([{ currency: 'RUB', amount: '1.00', rub: '1.00' }])).toBeNull();
    expect(missingRatesText([
      { currency: 'KZT', amount: '1.00', rub: null }, { currency: 'USD', amount: '1.00', rub: '90.00' },
      { currency: 'TRY', amount: '1.00', rub: null },
    ])).toBe('без KZT, TRY: нет курса ЦБ');
  });

  it.each([
    ['0.08123', `0,0812${NB}₽`],
    ['92.5', `92,5${NB}₽`],
    ['92.5000', `92,5${NB}₽`],
    ['12.9915', `12,99${NB}₽`],
    ['0.18755', `0,1876${NB}₽`],
    ['9.99996', `10${NB}₽`],
    ['1234.567', `1${NB}234,57${NB}₽`],
  ])('rateText(%s)', (rate, text) => {
    expect(rateText(rate)).toBe(text);
  });

  it('lists the rates in the reply\'s order with their day unless it is today', () => {
    const rates = { USD: '93.5947', CNY: '12.9915' };
    expect(ratesLine(rates, '2025-04-30', '2025-05-05')).toBe(`Курсы ЦБ на 30.04: USD 93,59${NB}₽ · CNY 12,99${NB}₽`);
    expect(ratesLine(rates, '2025-05-05', '2025-05-05')).toBe(`Курсы ЦБ: USD 93,59${NB}₽ · CNY 12,99${NB}₽`);
    expect(ratesLine(rates, null, '2025-05-05')).toBe(`Курсы ЦБ: USD 93,59${NB}₽ · CNY 12,99${NB}₽`);
    expect(ratesLine({}, '2025-04-30', '2025-05-05')).toBeNull();
  });
});

describe('period figures', () => {
  const salary = { name: 'Зарплата', code: 'salary', by_party: false, rub: '80000.00' };
  const interest = { name: 'Проценты', code: 'interest', by_party: false, rub: '20000.00' };

  it('splits income into salary and the rest, and takes spending from it', () => {
    const f = periodFigures({ income_rub: '100000.00', spending_rub: '120000.00', income: [salary, interest] });
    expect(incomeNote(f)).toBe(`зарплата 80${NB}000${NB}₽ · прочие 20${NB}000${NB}₽`);
    expect(differenceText(f)).toBe(`${MINUS}20${NB}000${NB}₽`);
    expect(differenceNote(f)).toBe('потрачено больше, чем пришло');
  });

  it('is exact to the kopeck', () => {
    const f = periodFigures({
      income_rub: '0.30', spending_rub: '0.30',
      income: [{ ...salary, rub: '0.10' }, { ...salary, rub: '0.20' }],
    });
    expect(f).toEqual({ salary: '0.30', otherIncome: '0.00', difference: '0.00' });
    expect(differenceNote(f)).toBe('не потрачено');
    expect(differenceText(f)).toBe(`0${NB}₽`);
  });

  it('writes a surplus with a plus', () => {
    const f = periodFigures({ income_rub: '1500.00', spending_rub: '1000.00', income: [] });
    expect(differenceText(f)).toBe(`+500${NB}₽`);
    expect(differenceNote(f)).toBe('не потрачено');
  });
});

describe('attention lines', () => {
  const warning = (kind: OverviewWarning['kind'], account: string | null = 'tbank/1'): OverviewWarning =>
    ({ kind, text: `${kind} text`, account });

  const folded = (warnings: OverviewWarning[], open = false) => {
    const { shown, hidden } = foldLines(attentionLines(warnings), open);
    return { shown: shown.map((l) => l.kind), hidden };
  };

  it('takes the kinds in their fixed order, one line each', () => {
    const lines = attentionLines([warning('stale'), warning('no_balance'), warning('stale'), warning('unmatched', null)]);
    expect(lines.map((l) => [l.kind, l.warnings.length])).toEqual([['no_balance', 1], ['stale', 2], ['unmatched', 1]]);
    expect(attentionLines([])).toEqual([]);
  });

  it.each([
    ['one unbalanced account', [warning('no_balance')], false, { shown: ['no_balance'], hidden: 0 }],
    ['two unbalanced accounts are one line', [warning('no_balance'), warning('no_balance', 'alfa/2')], false,
      { shown: ['no_balance'], hidden: 0 }],
    ['gap and stale fold to the gap', [warning('stale'), warning('gap')], false, { shown: ['gap'], hidden: 1 }],
    ['critical lines stay folded', [warning('stale'), warning('label_conflict', null), warning('no_balance')], false,
      { shown: ['no_balance', 'label_conflict'], hidden: 1 }],
    ['unfolded shows all', [warning('stale'), warning('label_conflict', null), warning('no_balance')], true,
      { shown: ['no_balance', 'label_conflict', 'stale'], hidden: 0 }],
    ['no line hidden, no count', [warning('gap')], false, { shown: ['gap'], hidden: 0 }],
  ])('%s', (_, warnings, open, expected) => {
    expect(folded(warnings, open)).toEqual(expected);
  });
});
