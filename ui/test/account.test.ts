import { describe, expect, it } from 'vitest';
import { balanceAxisLabel, balancesByDay, inRange, saveSteps, undoSteps, type ChartRange } from '../src/account';
import type { BalanceDay, SnapshotRow } from '../src/client/records';
import { addDays } from '../src/format/days';

function days(first: string, n: number): string[] {
  return Array.from({ length: n }, (_, i) => addDays(first, i));
}

// The labels a chart of these days shows, in order, with the days that carry them.
function labels(shown: string[]): Array<[string, string]> {
  return shown.flatMap((d) => {
    const label = balanceAxisLabel(d, shown.length);
    return label === null ? [] : [[d, label] as [string, string]];
  });
}

describe('balance axis labels', () => {
  it('labels every day of 14 points by day and month', () => {
    const shown = days('2025-01-01', 14);
    expect(labels(shown).map(([, l]) => l)).toEqual([
      '1.01', '2.01', '3.01', '4.01', '5.01', '6.01', '7.01', '8.01', '9.01', '10.01', '11.01', '12.01', '13.01', '14.01',
    ]);
  });

  it('labels only the Mondays of 30 points', () => {
    // 6 January 2025 is a Monday.
    expect(labels(days('2025-01-01', 30))).toEqual([
      ['2025-01-06', '6.01'], ['2025-01-13', '13.01'], ['2025-01-20', '20.01'], ['2025-01-27', '27.01'],
    ]);
  });

  it('labels only the first days of months of 100 points, by the short month name', () => {
    expect(labels(days('2024-12-01', 100))).toEqual([
      ['2024-12-01', 'дек'], ['2025-01-01', 'янв'], ['2025-02-01', 'фев'], ['2025-03-01', 'мар'],
    ]);
  });

  it.each([[20, '7.01'], [21, null], [70, null], [71, null]])('with %i points 7 January (a Tuesday) reads %s', (count, label) => {
    expect(balanceAxisLabel('2025-01-07', count)).toBe(label);
  });
});

describe('chart range', () => {
  const today = '2025-05-05';
  const history: BalanceDay[] = days(addDays(today, -399), 400).map((day) => ({ day, balance: '1.00', unknown: false }));

  it.each<[ChartRange, number, string]>([
    ['3m', 91, '2025-02-04'],
    ['6m', 183, '2024-11-04'],
    ['year', 366, '2024-05-05'],
    ['all', 400, '2024-04-01'],
  ])('%s keeps %i days from %s to today', (range, count, first) => {
    const shown = inRange(history, range, today);
    expect(shown).toHaveLength(count);
    expect(shown[0]!.day).toBe(first);
    expect(shown.at(-1)!.day).toBe(today);
  });

  it('keeps a history shorter than the range whole', () => {
    expect(inRange(history.slice(-10), 'year', today)).toHaveLength(10);
  });

  it('maps each day to its balance, unknown days to null', () => {
    expect(balancesByDay([
      { day: '2025-05-04', balance: '10.00', unknown: false },
      { day: '2025-05-05', balance: null, unknown: true },
    ])).toEqual({ '2025-05-04': '10.00', '2025-05-05': null });
  });
});

describe('saving a balance and its undo', () => {
  const row = (day: string, amount: string, note: string): SnapshotRow =>
    ({ day, amount, note, from_statement: false, statements: null, mismatch: null });
  const april = row('2025-04-30', '1001289.03', 'вручную');
  const march = row('2025-03-31', '1007114.27', 'вручную');
  const entry = { day: '2025-04-30', amount: '1007114,27', note: 'вручную' };
  const setNew = { op: 'set', day: '2025-04-30', amount: '1007114,27', note: 'вручную' };

  it.each([
    {
      name: 'a new balance on a free day is deleted again',
      stored: [march], edited: null,
      save: [setNew],
      undo: [{ op: 'delete', day: '2025-04-30' }],
    },
    {
      name: 'a new balance on a taken day gives the kept row back',
      stored: [april, march], edited: null,
      save: [setNew],
      undo: [{ op: 'set', day: '2025-04-30', amount: '1001289.03', note: 'вручную' }],
    },
    {
      name: 'a balance changed on its own day gives its old amount back',
      stored: [april, march], edited: april,
      save: [setNew],
      undo: [{ op: 'set', day: '2025-04-30', amount: '1001289.03', note: 'вручную' }],
    },
    {
      name: 'a move onto a taken day writes the kept row back, then the old day',
      stored: [april, march], edited: march,
      save: [setNew, { op: 'delete', day: '2025-03-31' }],
      undo: [
        { op: 'set', day: '2025-04-30', amount: '1001289.03', note: 'вручную' },
        { op: 'set', day: '2025-03-31', amount: '1007114.27', note: 'вручную' },
      ],
    },
    {
      name: 'a move onto a free day deletes the new day, then writes the old day back',
      stored: [march], edited: march,
      save: [setNew, { op: 'delete', day: '2025-03-31' }],
      undo: [{ op: 'delete', day: '2025-04-30' }, { op: 'set', day: '2025-03-31', amount: '1007114.27', note: 'вручную' }],
    },
  ])('$name', ({ stored, edited, save, undo }) => {
    const steps = saveSteps(entry, edited);
    expect(steps).toEqual(save);
    expect(undoSteps(stored, steps.map((s) => s.day))).toEqual(undo);
  });

  it('undoes only the days a partly refused move touched', () => {
    expect(undoSteps([april, march], ['2025-04-30'])).toEqual([
      { op: 'set', day: '2025-04-30', amount: '1001289.03', note: 'вручную' },
    ]);
  });
});
