import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BarChart, BarList, columnsInView, coverageLook, heatOpacity, HeatTable, LineChart, niceScale,
  type BarGroup, type CoverageCell, type LinePoint,
} from '../src/charts';
import { axisNumber } from '../src/format';
import { monthBarLabel, monthTickOfDay, spansYears } from '../src/format/monthTicks';
import { click, mount, unmountAll } from './dom';

// The charts size themselves to their container; happy-dom lays nothing out.
let containerWidth = 600;
beforeEach(() => {
  containerWidth = 600;
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(
    () => ({ x: 0, y: 0, left: 0, top: 0, right: containerWidth, bottom: 0, width: containerWidth, height: 0, toJSON: () => ({}) }) as DOMRect,
  );
});
afterEach(() => {
  unmountAll();
  vi.restoreAllMocks();
});

describe('niceScale', () => {
  it.each([
    { values: [0], lo: -1, hi: 1, step: 0.5, ticks: [-1, -0.5, 0, 0.5, 1] },
    { values: [0, 1000], lo: 0, hi: 1000, step: 250, ticks: [0, 250, 500, 750, 1000] },
    { values: [3, 97], lo: 0, hi: 100, step: 25, ticks: [0, 25, 50, 75, 100] },
    { values: [200, 200], lo: 180, hi: 220, step: 10, ticks: [180, 190, 200, 210, 220] },
    { values: [-130, 0, 40], lo: -150, hi: 50, step: 50, ticks: [-150, -100, -50, 0, 50] },
    { values: [0.1, 0.7], lo: 0, hi: 0.8, step: 0.2, ticks: [0, 0.2, 0.4, 0.6, 0.8] },
  ])('$values gives $lo to $hi by $step', ({ values, lo, hi, step, ticks }) => {
    expect(niceScale(values)).toEqual({ lo, hi, step, ticks });
  });
});

describe('axis labels', () => {
  // Written with blanks and a hyphen-minus for reading; compared with U+00A0 and U+2212.
  const screen = (labels: string) => labels.split(' | ').map((l) => l.replace(/ /g, '\u00a0').replace(/^-/, '\u2212'));
  it.each([
    { values: [9_000, 10_000], labels: '9 тыс | 9,25 тыс | 9,5 тыс | 9,75 тыс | 10 тыс' },
    { values: [9_100, 10_400], labels: '9 тыс | 9,5 тыс | 10 тыс | 10,5 тыс' },
    { values: [960_000, 1_050_000], labels: '0,95 млн | 0,975 млн | 1 млн | 1,025 млн | 1,05 млн' },
    { values: [960_000, 1_040_000], labels: '0,96 млн | 0,98 млн | 1 млн | 1,02 млн | 1,04 млн' },
    { values: [995_000, 1_005_000], labels: '0,995 млн | 0,9975 млн | 1 млн | 1,0025 млн | 1,005 млн' },
    { values: [990_000, 1_010_000], labels: '0,99 млн | 0,995 млн | 1 млн | 1,005 млн | 1,01 млн' },
    { values: [1_000_000, 1_100_000], labels: '1 млн | 1,025 млн | 1,05 млн | 1,075 млн | 1,1 млн' },
    { values: [900_000, 1_100_000], labels: '0,9 млн | 0,95 млн | 1 млн | 1,05 млн | 1,1 млн' },
    { values: [0, 12_300_000], labels: '0 | 5 млн | 10 млн | 15 млн' },
    { values: [0, 800], labels: '0 | 200 | 400 | 600 | 800' },
    { values: [-130, 0, 40], labels: '-150 | -100 | -50 | 0 | 50' },
    { values: [-2_600_000, 100_000], labels: '-3 млн | -2 млн | -1 млн | 0 | 1 млн' },
    { values: [0.1, 0.7], labels: '0 | 0,2 | 0,4 | 0,6 | 0,8' },
  ])('$values reads $labels', ({ values, labels }) => {
    const scale = niceScale(values);
    const shown = scale.ticks.map((t) => axisNumber(t, scale));
    expect(shown).toEqual(screen(labels));
    expect(new Set(shown).size).toBe(shown.length);
  });
});

const tick = (v: number) => String(v);
const series = [{ key: 'in', label: 'Поступления', color: 'var(--series-1)' }];
const groupsOf = (values: number[]): BarGroup[] => values.map((v, i) => ({ key: `g${i}`, label: `м${i}`, values: [v] }));

describe('BarChart', () => {
  it('shows the empty text when every value is zero', async () => {
    const root = await mount(<BarChart label="Проба" series={series} groups={groupsOf([0, 0, 0])} tickLabel={tick} tip={() => ''} />);
    expect(root.textContent).toBe('Нет данных');
    expect(root.querySelector('svg')).toBeNull();
  });

  it('draws a negative value downwards from a zero line inside the axis', async () => {
    const root = await mount(<BarChart label="Проба" series={series} groups={groupsOf([-50])} tickLabel={tick} tip={() => ''} />);
    const lines = [...root.querySelectorAll('.chart-grid line')];
    const zero = lines.find((l) => l.getAttribute('stroke') === 'var(--ink-3)')!;
    const zeroY = Number(zero.getAttribute('y1'));
    const ys = lines.map((l) => Number(l.getAttribute('y1')));
    // Zero is the top of the axis here, with the negative ticks below it.
    expect(zeroY).toBe(Math.min(...ys));
    expect(Math.max(...ys)).toBeGreaterThan(zeroY);
    const d = root.querySelector('.chart-bar')!.getAttribute('d')!;
    const barYs = [...d.matchAll(/[MVQH]?([\d.]+),([\d.]+)/g)].map((m) => Number(m[2]));
    const start = Number(/^M[\d.]+,([\d.]+)/.exec(d)![1]);
    // Starts on the zero line (10 px top margin, 186 px plot: zero at the top) and goes down.
    expect(start).toBe(10);
    expect(Math.max(...barYs)).toBeGreaterThan(start);
    expect(Math.min(...barYs)).toBe(start);
  });

  it('labels every fourth of 48 groups in 600 px, starting with the first', async () => {
    const values = Array.from({ length: 48 }, (_, i) => i + 1);
    const root = await mount(<BarChart label="Проба" series={series} groups={groupsOf(values)} tickLabel={tick} tip={() => ''} />);
    const labels = [...root.querySelectorAll('.chart-x-label')].map((t) => t.textContent);
    expect(labels).toEqual(Array.from({ length: 12 }, (_, i) => `м${i * 4}`));
    expect(root.querySelectorAll('.chart-bar')).toHaveLength(48);
  });

  it.each([
    // 24 months in 600 px: bands of 22 px, every second labelled, so no January is drawn.
    { start: '2024-06', count: 24, width: 600, labels: 'июн 24 авг окт дек фев 25 апр июн авг окт дек фев 26 апр' },
    // 12 months in 1000 px: bands of 78 px, every month labelled.
    { start: '2024-06', count: 12, width: 1000, labels: 'июн 24 июл авг сен окт ноя дек янв 25 фев мар апр май' },
    // 12 months of one year: the first label alone carries it.
    { start: '2025-01', count: 12, width: 1000, labels: 'янв 25 фев мар апр май июн июл авг сен окт ноя дек' },
  ])('puts the year on the first month label drawn in each year: $count months from $start in $width px', async ({ start, count, width, labels }) => {
    containerWidth = width;
    const months = Array.from({ length: count }, (_, i) => {
      const m = Number(start.slice(5, 7)) - 1 + i;
      return `${Number(start.slice(0, 4)) + Math.floor(m / 12)}-${String((m % 12) + 1).padStart(2, '0')}`;
    });
    const groups = months.map((m, i) => ({ key: m, label: m, values: [i + 1] }));
    const root = await mount(<BarChart label="Проба" series={series} groups={groups} tickLabel={tick} tip={() => ''} xLabel={monthBarLabel(months)} />);
    const drawn = [...root.querySelectorAll('.chart-x-label')].map((t) => t.textContent);
    expect(drawn.join(' ')).toBe(labels);
  });

  it('makes each band a button with its group label when it can be picked', async () => {
    const picked: string[] = [];
    const root = await mount(
      <BarChart label="Проба" series={series} groups={groupsOf([5, 7])} tickLabel={tick} tip={() => ''} onPick={(g) => picked.push(g.key)} />,
    );
    const bands = root.querySelectorAll('[role="button"]');
    expect([...bands].map((b) => b.getAttribute('aria-label'))).toEqual(['м0', 'м1']);
    await click(bands[1]);
    expect(picked).toEqual(['g1']);
  });
});

const xLabel = () => null;

describe('LineChart', () => {
  it('draws a single point in the middle of the plot', async () => {
    const root = await mount(<LineChart label="Проба" points={[{ value: 42 }]} xLabel={xLabel} tickLabel={tick} tip={() => ''} />);
    // 60 px left, 14 px right: the plot's middle is 60 + 526 / 2.
    const d = root.querySelector('.chart-line')!.getAttribute('d')!;
    expect(d).toMatch(/^M323\.0,[\d.]+L323\.0,[\d.]+$/);
  });

  it('joins a dashed last point to the solid line with a dashed stretch', async () => {
    const points: LinePoint[] = [{ value: 1 }, { value: 2 }, { value: 3, dashed: true }];
    const root = await mount(<LineChart label="Проба" points={points} xLabel={xLabel} tickLabel={tick} tip={() => ''} />);
    const solid = root.querySelector('.chart-line:not(.chart-line-dashed)')!.getAttribute('d')!;
    const dashed = root.querySelector('.chart-line-dashed')!.getAttribute('d')!;
    expect(solid.split('L')).toHaveLength(2);
    expect(dashed.split('L')).toHaveLength(2);
    expect(dashed.startsWith(`M${solid.split('L')[1]}`)).toBe(true);
    expect(root.querySelectorAll('.chart-area')).toHaveLength(1);
  });

  it('merges the warning bands of neighbouring flagged points', async () => {
    const points: LinePoint[] = [{ value: 1 }, { value: 2, flag: true }, { value: 3, flag: true }, { value: 4 }, { value: 5 }];
    const root = await mount(<LineChart label="Проба" points={points} xLabel={xLabel} tickLabel={tick} tip={() => ''} />);
    const bands = [...root.querySelectorAll('.chart-warning-band')];
    expect(bands).toHaveLength(1);
    // Points stand 131.5 px apart from x = 60; the band runs from half way before the
    // first flagged point to half way after the last.
    expect(bands[0]!.getAttribute('x')).toBe('125.8');
    expect(bands[0]!.getAttribute('width')).toBe('263.0');
  });

  it('drops an x label closer than 44 px to the last one drawn', async () => {
    const points = Array.from({ length: 11 }, (_, i) => ({ value: i }));
    const root = await mount(<LineChart label="Проба" points={points} xLabel={(_, i) => `д${i}`} tickLabel={tick} tip={() => ''} />);
    // 52.6 px between points: every point keeps its label.
    expect(root.querySelectorAll('.chart-x-label')).toHaveLength(11);
    unmountAll();
    const many = Array.from({ length: 21 }, (_, i) => ({ value: i }));
    const dense = await mount(<LineChart label="Проба" points={many} xLabel={(_, i) => `д${i}`} tickLabel={tick} tip={() => ''} />);
    // 26.3 px apart: every second one.
    expect([...dense.querySelectorAll('.chart-x-label')].map((t) => t.textContent)).toEqual(
      Array.from({ length: 11 }, (_, i) => `д${i * 2}`),
    );
  });

  it('puts the year on the first label drawn in each year, even when crowding drops a January', async () => {
    // Four years of month starts, 48 points 11.2 px apart: every fourth label is drawn, so
    // Januaries of later years are dropped and their year must go on the next drawn label.
    const days = Array.from({ length: 48 }, (_, i) => `${2021 + Math.floor((i + 2) / 12)}-${String(((i + 2) % 12) + 1).padStart(2, '0')}-01`);
    const points = days.map((day, i) => ({ value: i, day }));
    const yearly = spansYears(days);
    const root = await mount(
      <LineChart label="Проба"
        points={points}
        xLabel={(p, _i, all, drawn) => monthTickOfDay(p.day, drawn === null ? null : all[drawn]!.day, yearly)}
        tickLabel={tick}
        tip={() => ''}
      />,
    );
    expect([...root.querySelectorAll('.chart-x-label')].map((t) => t.textContent)).toEqual([
      'мар 21', 'июл', 'ноя', 'мар 22', 'июл', 'ноя', 'мар 23', 'июл', 'ноя', 'мар 24', 'июл', 'ноя',
    ]);
  });

  it('shows the empty text without a finite value', async () => {
    const root = await mount(<LineChart label="Проба" points={[{ value: null }, { value: NaN }]} xLabel={xLabel} tickLabel={tick} tip={() => ''} />);
    expect(root.textContent).toBe('Нет данных');
  });
});

describe('BarList', () => {
  it('shows the empty text when no value is above zero, and picks by key', async () => {
    const empty = await mount(<BarList label="Проба" items={[{ key: 'a', label: 'Еда', value: 0, display: '0 ₽' }]} />);
    expect(empty.textContent).toBe('Нет данных');
    const picked: string[] = [];
    const root = await mount(
      <BarList label="Проба"
        items={[
          { key: 'food', label: 'Еда', value: 300, display: '300 ₽' },
          { key: 'home', label: 'Дом', value: 100, display: '100 ₽' },
        ]}
        onPick={(k) => picked.push(k)}
      />,
    );
    const shares = [...root.querySelectorAll<HTMLElement>('.bar-list-bar')].map((b) => Number(b.style.getPropertyValue('--share')));
    expect(shares[0]).toBe(1);
    expect(shares[1]).toBeCloseTo(1 / 3, 6);
    await click(root.querySelectorAll('.bar-list-row')[1]);
    expect(picked).toEqual(['home']);
  });
});

describe('HeatTable', () => {
  it('tints a cell by its own row only', async () => {
    expect([heatOpacity(10, 10), heatOpacity(5, 10), heatOpacity(0, 10), heatOpacity(3, 0)]).toEqual([0.48, 0.27, null, null]);
    const cells = (values: number[]) => values.map((v) => ({ value: v, display: String(v) }));
    const root = await mount(
      <HeatTable label="Проба"
        columns={[{ key: 'a', label: 'янв' }, { key: 'b', label: 'фев' }, { key: 'c', label: 'мар' }]}
        tailTitles={['Итого']}
        rows={[
          { key: 'r1', label: 'Еда', cells: cells([0, 5, 10]), tail: ['15'] },
          { key: 'r2', label: 'Дом', cells: cells([1000, 0, 0]), tail: ['1000'] },
        ]}
      />,
    );
    const row1 = root.querySelectorAll('.heat-row')[0]!;
    const tints = [...row1.querySelectorAll<HTMLElement>('.heat-cell')].map((c) => c.style.getPropertyValue('--heat-tint') || null);
    expect(tints).toEqual([null, '0.27', '0.48']);
  });
});

describe('coverage columns in view', () => {
  // 1,200 months of 26 px after a 200 px label column, seen through 800 px.
  it.each([
    [0, { from: 0, to: 36 }],
    [13_000, { from: 480, to: 536 }],
    [31_400, { from: 1188, to: 1200 }],
  ])('scrolled to %i px, draws %o', (scrollLeft, window) => {
    expect(columnsInView(1200, 200, 200 + 1200 * 26, scrollLeft, 800)).toEqual(window);
  });

  it('draws every column of a grid narrower than its view', () => {
    expect(columnsInView(17, 200, 1000, 0, 1000)).toEqual({ from: 0, to: 17 });
    expect(columnsInView(0, 200, 200, 0, 1000)).toEqual({ from: 0, to: 0 });
  });
});

describe('coverage cells', () => {
  const cell = (fill: number, closed = false): CoverageCell => ({ key: 'k', tip: '', closed, fill, warning: false });
  it.each([
    [cell(0.5), 'partial', 0.65],
    [cell(0.5, true), 'closed', null],
    [cell(0), 'none', null],
    [cell(1), 'full', null],
    [{ key: 'k', blank: true } as CoverageCell, 'blank', null],
  ])('%o is drawn %s', (c, kind, opacity) => {
    expect(coverageLook(c)).toEqual({ kind, opacity });
  });
});
