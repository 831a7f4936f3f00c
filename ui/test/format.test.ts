import { describe, expect, it } from 'vitest';
import {
  addDays, approxRub, compactNumber, currencySymbol, dayHeading, dayMonth, dotDate, isoDay, monthLabel,
  counted, money, nounAfter, nouns, parseDay, parseDotDay, periodCaption, periodLabel, plural, rangeLabel, splitFigures, sumMoney,
} from '../src/format';

// Written with blanks and a hyphen-minus for reading; compared with U+00A0 and U+2212.
const screen = (text: string) => text.replace(/ /g, '\u00a0').replace(/^-/, '\u2212');

describe('money', () => {
  const cases: Array<[string, string | undefined, Parameters<typeof money>[2], string]> = [
    ['1234.5', undefined, {}, '1 234,50 ₽'],
    ['-0.004', undefined, {}, '0,00 ₽'],
    ['999.50', undefined, { whole: true }, '1 000 ₽'],
    ['-12.49', 'USD', { whole: true }, '-12 $'],
    ['15', 'KZT', { sign: true }, '+15,00 ₸'],
    ['7.1', 'XYZ', {}, '7,10 XYZ'],
    ['1234567.891', undefined, {}, '1 234 567,89 ₽'],
    ['1234567.899', undefined, {}, '1 234 567,89 ₽'],
    ['-0.50', undefined, { whole: true }, '-1 ₽'],
    ['-0.49', undefined, { whole: true }, '0 ₽'],
    ['0.49', undefined, { whole: true, sign: true }, '0 ₽'],
    ['0.00', undefined, { sign: true }, '0,00 ₽'],
    ['-0.00', undefined, { sign: true }, '0,00 ₽'],
    ['  -5.1.9 ', 'EUR', {}, '-5,10 €'],
    ['+12', undefined, {}, '12,00 ₽'],
    ['.5', undefined, { whole: true }, '1 ₽'],
    ['000123.40', undefined, {}, '123,40 ₽'],
    ['-1000000.00', 'GBP', { bare: true }, '-1 000 000,00'],
    ['100', 'AED', {}, '100,00 AED'],
    // Far beyond what a float holds exactly: the digits stay as they are.
    ['98765432109876543210.99', undefined, { whole: true }, '98 765 432 109 876 543 211 ₽'],
    ['9007199254740993.01', undefined, {}, '9 007 199 254 740 993,01 ₽'],
  ];
  it.each(cases)('money(%j, %j, %j)', (amount, currency, options, expected) => {
    expect(money(amount, currency, options)).toBe(screen(expected));
  });

  it('approxRub rounds to whole roubles and marks absent amounts', () => {
    expect(approxRub('1499.50')).toBe(screen('≈ 1 500 ₽'));
    expect(approxRub(null)).toBe('—');
    expect(approxRub(undefined)).toBe('—');
  });

  it('sumMoney adds exactly in kopecks', () => {
    expect(sumMoney(['0.10', '0.20', null, '-0.30'])).toBe('0.00');
    expect(sumMoney(['9007199254740993.01', '0.99'])).toBe('9007199254740994.00');
    expect(sumMoney(['-0.05'])).toBe('-0.05');
    expect(() => sumMoney(['12,5'])).toThrow('не сумма: 12,5');
  });

  it('currencySymbol knows eight codes and shows any other as is', () => {
    expect(['RUB', 'USD', 'EUR', 'CNY', 'KZT', 'TRY', 'GBP', 'AED', 'CHF', 'toString'].map(currencySymbol))
      .toEqual(['₽', '$', '€', '¥', '₸', '₺', '£', 'AED', 'CHF', 'toString']);
  });
});

describe('plural', () => {
  it.each([
    [0, 'many'], [1, 'one'], [2, 'few'], [4, 'few'], [5, 'many'], [11, 'many'], [12, 'many'], [14, 'many'],
    [20, 'many'], [21, 'one'], [22, 'few'], [25, 'many'], [101, 'one'], [111, 'many'], [114, 'many'], [-21, 'one'],
  ])('%i takes %s', (n, form) => {
    expect(plural(n, 'one', 'few', 'many')).toBe(form);
  });
});

describe('a noun after a number', () => {
  // The forms come from the platform's own plural rules for Russian, not from ours.
  const rules = new Intl.PluralRules('ru');

  it('agrees with every number from 0 to 200, in the nominative and in the genitive', () => {
    const wrong: string[] = [];
    for (const [name, noun] of Object.entries(nouns)) {
      for (let n = 0; n <= 200; n++) {
        const form = rules.select(n) as 'one' | 'few' | 'many';
        if (nounAfter(n, noun) !== noun[form]) wrong.push(`${name} ${n}: ${nounAfter(n, noun)}`);
        const genitive = form === 'one' ? noun.ofOne : noun.ofMany;
        if (nounAfter(n, noun, 'genitive') !== genitive) wrong.push(`${name} из ${n}: ${nounAfter(n, noun, 'genitive')}`);
      }
    }
    expect(wrong).toEqual([]);
  });

  it.each([
    [1, nouns.day, 'nominative', '1 день'], [3, nouns.day, 'nominative', '3 дня'], [11, nouns.day, 'nominative', '11 дней'],
    [31, nouns.day, 'genitive', '31 дня'], [22, nouns.day, 'genitive', '22 дней'], [111, nouns.day, 'genitive', '111 дней'],
    [2730, nouns.operation, 'nominative', '2\u00a0730 операций'], [21, nouns.operation, 'genitive', '21 операции'],
    [4, nouns.account, 'nominative', '4 счёта'], [1, nouns.account, 'genitive', '1 счёта'], [5, nouns.statement, 'nominative', '5 выписок'],
  ] as const)('%i in the %s reads «%s»', (n, noun, grammaticalCase, text) => {
    expect(counted(n, noun, grammaticalCase)).toBe(text);
  });
});

describe('compactNumber', () => {
  it.each([
    [9_999_999, '10 млн'],
    [1_500_000, '1,5 млн'],
    [1_000_000, '1 млн'],
    [1_050_000, '1,1 млн'],
    [12_300_000, '12 млн'],
    [350_400, '350 тыс'],
    [1_500, '2 тыс'],
    [-999, '-999'],
    [-2_500_000, '-2,5 млн'],
    [0, '0'],
  ])('%d gives %s', (n, expected) => {
    expect(compactNumber(n)).toBe(screen(expected));
  });
});

describe('days', () => {
  it('reads and writes days without a time zone shift', () => {
    const d = parseDay('2024-03-09');
    expect([d.getFullYear(), d.getMonth(), d.getDate()]).toEqual([2024, 2, 9]);
    expect(isoDay(d)).toBe('2024-03-09');
    expect(dotDate('2024-03-09')).toBe('09.03.2024');
  });

  it('reads a day typed day first or pasted as an ISO day, and nothing that is not a day of the calendar', () => {
    const cases: Array<[string, string | null]> = [
      ['05.05.2025', '2025-05-05'], ['5.5.2025', '2025-05-05'], [' 29/02/2024 ', '2024-02-29'], ['31-12-2025', '2025-12-31'],
      ['05052025', '2025-05-05'], ['29.02.2025', null], ['31.04.2025', null], ['00.01.2025', null], ['01.13.2025', null],
      ['29.02.1900', null], ['29.02.2000', '2000-02-29'], ['05.05.25', null], ['', null], ['5 мая 2025', null],
      ['2025-05-05', '2025-05-05'], [' 2024-02-29 ', '2024-02-29'], ['2025-02-29', null], ['2025-13-01', null],
      ['2025-5-5', null], ['2025/05/05', null], ['2025.05.05', null],
    ];
    for (const [text, day] of cases) expect(parseDotDay(text), text).toBe(day);
  });

  it('addDays crosses months, years and leap days', () => {
    expect(addDays('2024-02-28', 1)).toBe('2024-02-29');
    expect(addDays('2024-03-01', -1)).toBe('2024-02-29');
    expect(addDays('2023-12-31', 1)).toBe('2024-01-01');
    expect(addDays('2024-10-27', 400)).toBe('2025-12-01');
  });

  it('dayMonth writes the year only outside the reference year', () => {
    expect(dayMonth('2024-05-01', '2024-12-31')).toBe('1 мая');
    expect(dayMonth('2023-12-31', '2024-01-01')).toBe('31 декабря 2023');
  });

  it('dayHeading names today, yesterday across a year, and other days by weekday', () => {
    expect(dayHeading('2024-01-01', '2024-01-01')).toBe('Сегодня');
    expect(dayHeading('2023-12-31', '2024-01-01')).toBe('Вчера');
    expect(dayHeading('2024-02-29', '2024-03-01')).toBe('Вчера');
    expect(dayHeading('2024-03-03', '2024-03-10')).toBe('Воскресенье, 3 марта');
    expect(dayHeading('2023-03-06', '2024-03-10')).toBe('Понедельник, 6 марта 2023');
  });

  it('monthLabel', () => {
    expect(monthLabel('2024-05-17', true)).toBe('май');
    expect(monthLabel('2024-09-01', false)).toBe('сентябрь 2024');
  });

  it('periodLabel uses the month caption only from the first of a month', () => {
    expect(periodLabel('2024-03-01', '2024-03-15', '2024-06-01')).toBe('Март 2024');
    expect(periodLabel('2024-03-02', '2024-03-31', '2024-06-01')).toBe('2 марта — 31 марта');
    expect(periodLabel('2024-03-01', '2024-04-01', '2025-06-01')).toBe('1 марта 2024 — 1 апреля 2024');
  });

  it.each([
    ['2024-01-05', '2024-01-05', '2024-06-01', '5 января'],
    ['2024-01-05', '2024-01-20', '2024-06-01', '5–20 января'],
    ['2023-01-05', '2023-01-20', '2024-06-01', '5–20 января 2023'],
    ['2024-01-05', '2024-02-20', '2024-06-01', '5 января – 20 февраля'],
    ['2023-12-25', '2024-01-10', '2024-06-01', '25 декабря 2023 – 10 января 2024'],
  ])('rangeLabel(%s, %s)', (start, end, reference, expected) => {
    expect(rangeLabel(start, end, reference)).toBe(expected);
  });

  it('periodCaption', () => {
    expect(periodCaption({ kind: 'month', start: '2024-03-01', end: '2024-03-10' }, '2024-03-10')).toBe('за март');
    expect(periodCaption({ kind: 'month', start: '2023-03-01', end: '2023-03-31' }, '2024-03-10')).toBe('за март 2023');
    expect(periodCaption({ kind: 'custom', start: '2024-03-01', end: '2024-03-10' }, '2024-03-10')).toBe('за 1–10 марта');
    expect(periodCaption({ kind: 'quarter', start: '2024-01-01', end: '2024-03-31' }, '2024-05-10'))
      .toBe('за 1 января – 31 марта');
  });
});

describe('NumbersInText', () => {
  const figures = (text: string) => splitFigures(text).filter((p) => p.figure).map((p) => p.text);

  it('marks every number-like run with its unit', () => {
    expect(figures('Остаток 1\u00a0234,50\u00a0₽ на 12.03.2024, доля 5 %')).toEqual([
      '1\u00a0234,50\u00a0₽', '12.03.2024', '5 %',
    ]);
    expect(figures('по шкале 13–22 %, порог 5 млн ₽, тысячи: 3 тысячи')).toEqual(['13–22 %', '5 млн ₽', '3']);
    expect(figures('с 10:30 до 5–7, итог \u221212,5% и +3$')).toEqual(['10:30', '5–7', '\u221212,5%', '+3$']);
  });

  it('keeps the text between figures whole', () => {
    const text = 'было 7 счетов, стало 12.';
    expect(splitFigures(text).map((p) => p.text).join('')).toBe(text);
    expect(figures(text)).toEqual(['7', '12']);
    expect(splitFigures('без чисел')).toEqual([{ text: 'без чисел', figure: false }]);
  });
});
