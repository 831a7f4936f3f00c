import { describe, expect, it } from 'vitest';
import { capitalAxis } from '../src/analytics/CapitalChart';
import type { CapitalDay } from '../src/client/records';
import { monthAnchors, monthTickOfDay, spansYears } from '../src/format/monthTicks';

// Every day from `from` to `to`, both included.
function daysBetween(from: string, to: string): string[] {
  const out: string[] = [];
  for (let d = new Date(`${from}T00:00:00Z`); d <= new Date(`${to}T00:00:00Z`); d.setUTCDate(d.getUTCDate() + 1)) {
    out.push(d.toISOString().slice(0, 10));
  }
  return out;
}

describe('month ticks of a line over days', () => {
  it.each([
    [['2024-06-01', '2024-12-31'], false],
    [['2024-06-01', '2025-01-01'], true],
    [['2025-05-05'], false],
    [[], false],
  ])('%j spans years: %s', (days, yearly) => {
    expect(spansYears(days)).toBe(yearly);
  });

  it.each([
    ['2025-01-01', null, true, 'янв 25'],
    ['2025-03-01', '2025-01-01', true, 'мар'],
    ['2026-02-01', '2025-11-01', true, 'фев 26'],
    ['2025-03-01', null, false, 'мар'],
    ['2026-02-01', '2025-11-01', false, 'фев'],
  ])('%s after a label of %s, yearly %s: %s', (day, before, yearly, tick) => {
    expect(monthTickOfDay(day, before, yearly)).toBe(tick);
  });

  it('anchors each month under its own band, a short last month included', () => {
    // Twelve bars, June to a May of five days; the line has a point per day.
    const days = daysBetween('2024-06-01', '2025-05-05');
    const anchors = [...monthAnchors(days)];
    expect(anchors.map((i) => days[i]!.slice(0, 7))).toEqual([
      '2024-06', '2024-07', '2024-08', '2024-09', '2024-10', '2024-11', '2024-12',
      '2025-01', '2025-02', '2025-03', '2025-04', '2025-05',
    ]);
    anchors.forEach((i, k) => {
      const share = i / (days.length - 1);
      expect(share, days[i]).toBeGreaterThanOrEqual(k / 12);
      expect(share, days[i]).toBeLessThanOrEqual((k + 1) / 12);
    });
  });

  it('labels the capital chart from its first month, with the years of a range over two', () => {
    const days = daysBetween('2033-02-01', '2034-01-20');
    const points = days.map((day) => ({
      value: 1, day: { day, rub: '1.00', by_currency: [], missing: [], unknown: false } as unknown as CapitalDay, month: undefined,
    }));
    const label = capitalAxis(points);
    let drawn: number | null = null;
    const texts: string[] = [];
    points.forEach((p, i) => {
      const text = label(p, i, points, drawn);
      if (text === null) return;
      texts.push(text);
      drawn = i;
    });
    expect(texts).toEqual(['фев 33', 'мар', 'апр', 'май', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек', 'янв 34']);
  });
});
