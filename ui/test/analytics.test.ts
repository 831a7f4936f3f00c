import { describe, expect, it } from 'vitest';
import type { MonthSummary } from '../src/client/records';
import {
  analyticsRange, averageAside, averageCaption, fullMonthAverage, gapMonths, monthlyFigures, monthTick, monthTitle,
  percentText, rangeChoices,
} from '../src/analytics/months';

const month = (m: string, over: Partial<MonthSummary> = {}): MonthSummary => ({
  month: m, start: `${m}-01`, end: `${m}-28`, partial: false, income_rub: '0.00', spending_rub: '0.00',
  outside_rub: '0.00', unmatched_in_rub: '0.00', unmatched_out_rub: '0.00', ...over,
});

describe('analyticsRange', () => {
  it.each([
    ['12m', { start: '2024-04-01', end: '2025-03-10' }],
    ['2025', { start: '2025-01-01', end: '2025-03-10' }],
    ['2024', { start: '2024-01-01', end: '2024-12-31' }],
    ['all', { start: '2000-01-01', end: '2025-03-10' }],
  ])('%s with today 2025-03-10', (key, range) => {
    expect(analyticsRange(key, '2025-03-10')).toEqual(range);
  });

  it('twelve months back from January and December stay inside the calendar', () => {
    expect(analyticsRange('12m', '2025-01-31').start).toBe('2024-02-01');
    expect(analyticsRange('12m', '2025-12-01').start).toBe('2025-01-01');
  });
});

describe('rangeChoices', () => {
  const labels = (dataFrom: string[], today: string) => rangeChoices(dataFrom, today).map((c) => c.label).join(', ');
  it('runs from today\'s year down to the earliest data day', () => {
    expect(labels(['2024-02-10', '2023-06-01', '2025-01-01'], '2025-03-10')).toBe('12 месяцев, 2025, 2024, 2023, Всё время');
    expect(rangeChoices(['2023-06-01'], '2025-03-10').map((c) => c.value)).toEqual(['12m', '2025', '2024', '2023', 'all']);
  });
  it('offers only today\'s year without accounts', () => {
    expect(labels([], '2025-03-10')).toBe('12 месяцев, 2025, Всё время');
  });
});

describe('month captions', () => {
  it('ticks carry the year on the first month and on January', () => {
    expect(['2024-11', '2024-12', '2025-01', '2025-02'].map(monthTick).join(', ')).toBe('ноя 24, дек, янв 25, фев');
  });
  it('titles add the days of a partial month', () => {
    expect(monthTitle(month('2025-01'))).toBe('Январь 2025');
    expect(monthTitle(month('2025-05', { partial: true, start: '2025-05-01', end: '2025-05-05' }))).toBe('Май 2025, 01.05–05.05');
  });
});

describe('full-month averages', () => {
  // Twelve months, the first and the last partial and far larger, so that counting them shows.
  const year = Array.from({ length: 12 }, (_, i) => {
    const partial = i === 0 || i === 11;
    return month(`2024-${String(i + 1).padStart(2, '0')}`, {
      partial, income_rub: partial ? '999999.00' : '1000.00', spending_rub: partial ? '0.00' : '250.50',
    });
  });

  it('divide by the full months only', () => {
    expect(fullMonthAverage(year, (m) => m.income_rub)).toBe('1000.00');
    expect(averageAside(year)).toBe('среднее за 10 полн. мес.');
    expect(averageCaption(year)).toBe('за полный месяц (полных — 10)');
    expect(monthlyFigures(year)).toEqual({ income: '1000.00', spending: '250.50', left: '749.50', savings: 75 });
  });

  it('use every month when none is full', () => {
    const partial = [month('2025-01', { partial: true, income_rub: '10.00' }), month('2025-02', { partial: true, income_rub: '20.00' })];
    expect(fullMonthAverage(partial, (m) => m.income_rub)).toBe('15.00');
    expect(averageAside(partial)).toBe('среднее за 2 полн. мес.');
    expect(averageCaption(partial)).toBe('в месяц (полных месяцев нет — по всем)');
  });

  it('are zero over no months', () => {
    expect(fullMonthAverage([], () => '5.00')).toBe('0.00');
  });

  it.each([
    [['0.01', '0.04'], '0.03'],
    [['-0.01', '-0.04'], '-0.03'],
    [['0.01', '0.02', '0.02'], '0.02'],
    [['100.00', '0.01', '0.01'], '33.34'],
    [['-100.00', '-0.01', '-0.01'], '-33.34'],
  ])('round %j half away from zero to %s', (amounts, average) => {
    const months = amounts.map((a, i) => month(`2025-0${i + 1}`, { income_rub: a }));
    expect(fullMonthAverage(months, (m) => m.income_rub)).toBe(average);
  });

  it('take each category amount by its month', () => {
    const months = [month('2025-01', { partial: true }), month('2025-02'), month('2025-03')];
    const amounts = ['900.00', '100.00', '200.01'];
    expect(fullMonthAverage(months, (_, i) => amounts[i]!)).toBe('150.01');
  });
});

describe('savings share', () => {
  it('is a dash without income', () => {
    const f = monthlyFigures([month('2025-01', { spending_rub: '500.00' })]);
    expect(f.left).toBe('-500.00');
    expect(percentText(f.savings)).toBe('—');
  });
  it('is a whole percent, negative when spending exceeds income', () => {
    expect(percentText(monthlyFigures([month('2025-01', { income_rub: '300.00', spending_rub: '400.00' })]).savings)).toBe('\u221233 %');
  });
});

describe('incomplete capital', () => {
  it('flags a month whose unpaired transfers reach 100 000', () => {
    const months = [
      month('2025-01', { unmatched_out_rub: '60000.00', unmatched_in_rub: '40000.00' }),
      month('2025-02', { unmatched_out_rub: '59999.99', unmatched_in_rub: '40000.00' }),
      month('2025-03', { unmatched_out_rub: '99999.99' }),
      month('2025-04', { unmatched_in_rub: '100000.00' }),
    ];
    expect([...gapMonths(months)]).toEqual(['2025-01', '2025-04']);
  });
});
