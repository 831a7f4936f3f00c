// The analytics screen on the small world, as of 5 May 2025.
import { mkdir } from 'node:fs/promises';
import { describe, expect, it } from 'vitest';
import { callCounts, openWorld, outputDir, saveScreenshots, settled, sharedWorld, type WorldPage } from './screens';

const world = sharedWorld('small');

const NB = '\u00a0';
// Figures are written with no-break spaces: inside numbers and before "₽".
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`).replace(/≈ /g, `≈${NB}`);

async function openAnalytics(width?: number): Promise<WorldPage> {
  const w = await openWorld(world.dir, width === undefined ? {} : { width });
  await w.page.locator('.sidebar').getByRole('button', { name: 'Аналитика' }).click();
  await w.page.locator('.category-detail').waitFor();
  await settled(w.backend);
  return w;
}

const analyticsCalls = (w: WorldPage) => w.backend.calls.filter((c) => c.name === 'analytics').map((c) => c.args);
const lastOverviewCall = (w: WorldPage) => w.backend.calls.filter((c) => c.name === 'overview').at(-1)?.args;
const detail = (w: WorldPage) => w.page.locator('.category-detail');

describe('range', () => {
  it('offers the years of the data and loads the chosen range', async () => {
    const w = await openAnalytics();
    const ranges = w.page.getByRole('radiogroup', { name: 'Период' });
    expect(await ranges.getByRole('radio').allTextContents()).toEqual(['12 месяцев', '2025', '2024', 'Всё время']);
    expect(analyticsCalls(w)).toEqual([{ start: '2024-06-01', end: '2025-05-05' }]);
    expect(await w.page.locator('.income-spending .analytics-aside').textContent()).toBe('среднее за 11 полн. мес.');

    await ranges.getByRole('radio', { name: '2024' }).click();
    await expect.poll(() => analyticsCalls(w).at(-1)).toEqual({ start: '2024-01-01', end: '2024-12-31' });
    await settled(w.backend);
    expect(analyticsCalls(w)).toHaveLength(2);
    expect(await w.page.locator('.income-spending .analytics-aside').textContent()).toBe('среднее за 12 полн. мес.');
  });
});

describe('capital and categories', () => {
  it('shows the capital gaps, a category detail and switches the side', async () => {
    const w = await openAnalytics();
    const capital = w.page.locator('.capital-chart');
    expect(await capital.locator('.capital-missing').textContent()).toBe(
      'Без остатка, в капитал не вошли: Валютный CNY 8, Счёт dom-rf 6, Счёт ozon 5, Счёт sber 3, Счёт t-bank 1, Валютный USD 7, Счёт yandex 4.',
    );
    expect(await capital.locator('.chart-line-dashed').count()).toBeGreaterThan(0);

    expect(await detail(w).locator('.card-title').textContent()).toBe('Супермаркеты');
    expect(await detail(w).locator('.category-detail-total').textContent()).toBe(
      text('Итого 689 061 ₽ · в среднем 62 642 ₽ за полный месяц (полных — 11)'),
    );
    const months = w.page.locator('.category-months');
    expect(await months.locator('[aria-current="true"]').textContent()).toBe('Супермаркеты');
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'analytics');

    // A row selects its category; the other side forgets it and details its own first row.
    const second = months.getByRole('rowheader').nth(1);
    const secondName = await second.textContent();
    await second.click();
    expect(await detail(w).locator('.card-title').textContent()).toBe(secondName);
    await months.getByRole('radiogroup', { name: 'Траты или поступления' }).getByRole('radio', { name: 'Поступления' }).click();
    expect(await detail(w).locator('.card-title').textContent()).toBe('Зарплата');
    expect(await months.locator('[aria-current="true"]').textContent()).toBe('Зарплата');
    expect(await detail(w).locator('.bar-list-label').first().textContent()).toBe('Работодатель');
  });
});

describe('month axes', () => {
  it('carry the year across a new year and stand under the bars of their months', async () => {
    const w = await openAnalytics();
    // The chart's x labels as [text, centre in page pixels].
    const labels = (chart: string) => w.page.locator(`${chart} .chart-x-label`).evaluateAll((ts) =>
      ts.map((t) => {
        const box = t.getBoundingClientRect();
        return [t.textContent ?? '', box.left + box.width / 2] as const;
      }));
    const bars = await labels('.income-spending');
    const capital = await labels('.capital-chart');
    expect(bars.map(([t]) => t)).toEqual(['июн 24', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек', 'янв 25', 'фев', 'мар', 'апр', 'май']);
    expect(capital.map(([t]) => t)).toEqual(bars.map(([t]) => t));
    const band = (bars.at(-1)![1] - bars[0]![1]) / (bars.length - 1);
    capital.forEach(([t, x], i) => expect(Math.abs(x - bars[i]![1]), t).toBeLessThan(band / 2));
    await mkdir(outputDir, { recursive: true });
    await w.page.locator('.capital-chart').screenshot({ path: `${outputDir}/analytics-capital-axis.png` });
  });
});

describe('month bars in a narrow window', () => {
  it('put the year on the first label drawn in each year when labels are dropped', async () => {
    const w = await openAnalytics(1000);
    const labels = detail(w).locator('.chart-x-label');
    // Twelve months in the narrow card: every second one is labelled, no January among them.
    expect(await labels.allTextContents()).toEqual(['июн 24', 'авг', 'окт', 'дек', 'фев 25', 'апр']);
    await w.page.mouse.move(990, 790);
    await saveScreenshots(w.page, 'analytics-1000');
  });
});

describe('the heat table over all time', () => {
  it('keeps its labels and tail columns in view while the months scroll', async () => {
    const w = await openAnalytics();
    await w.page.getByRole('radiogroup', { name: 'Период' }).getByRole('radio', { name: 'Всё время' }).click();
    await settled(w.backend);
    const scroller = w.page.locator('.category-months .heat-scroll');
    // What of the first row's label and tail cells shows inside the scroll area.
    const inView = () => scroller.evaluate((s) => {
      const box = s.getBoundingClientRect();
      const row = s.querySelectorAll('.heat-tail');
      const shown = (el: Element) => {
        const r = el.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && hit !== null && el.contains(hit);
      };
      const titles = [...s.querySelectorAll('.heat-tail-title')].map((t) => [t.textContent, shown(t)]);
      return {
        scrolls: s.scrollWidth > s.clientWidth,
        titles,
        tail: shown(row[0]!) && shown(row[1]!),
        label: shown(s.querySelector('.heat-label')!),
      };
    });
    const titles = [['В среднем за полный месяц', true], ['Итого', true]];
    await w.page.setViewportSize({ width: 900, height: 800 });
    await scroller.scrollIntoViewIfNeeded();
    expect(await inView()).toEqual({ scrolls: true, titles, tail: true, label: true });
    for (const to of ['middle', 'end'] as const) {
      await scroller.evaluate((s, where) => {
        s.scrollLeft = where === 'end' ? s.scrollWidth : (s.scrollWidth - s.clientWidth) / 2;
      }, to);
      expect(await inView(), to).toEqual({ scrolls: true, titles, tail: true, label: true });
    }
    await scroller.evaluate((s) => { s.scrollLeft = (s.scrollWidth - s.clientWidth) / 2; });
    await saveScreenshots(w.page, 'analytics-heat-scrolled');

  });
});

describe('the heat table as it opens', () => {
  it('shows the last month whole, between the labels and the total columns, at every width', async () => {
    const w = await openWorld(world.dir);
    for (const width of [1000, 1280, 1920]) {
      await w.page.setViewportSize({ width, height: 800 });
      await w.page.reload();
      await w.page.locator('.sidebar').getByRole('button', { name: 'Аналитика' }).click();
      await w.page.locator('.category-detail').waitFor();
      await settled(w.backend);
      const scroller = w.page.locator('.category-months .heat-scroll');
      await scroller.scrollIntoViewIfNeeded();
      // The last month's header and the first row's cell of it, against the part of the
      // scroll box that the sticky labels and total columns leave free.
      const last = await scroller.evaluate((s) => {
        const box = s.getBoundingClientRect();
        const from = Math.max(box.left, s.querySelector('.heat-corner')!.getBoundingClientRect().right);
        const to = Math.min(box.right, s.querySelector('.heat-tail-title')!.getBoundingClientRect().left);
        const whole = (el: Element) => {
          const r = el.getBoundingClientRect();
          return r.left >= from - 0.5 && r.right <= to + 0.5;
        };
        const header = [...s.querySelectorAll('.heat-col')].at(-1)!;
        const cell = [...s.querySelector('.heat-row')!.querySelectorAll('.heat-cell')].at(-1)!;
        return { month: header.textContent, header: whole(header), cell: whole(cell) };
      });
      expect(last, `${width} px`).toEqual({ month: 'май', header: true, cell: true });
      if (width === 1280) {
        await w.page.mouse.move(1270, 790);
        await saveScreenshots(w.page, 'analytics-heat-1280');
      }
    }
  });
});

describe('the heat table as its box changes width', () => {
  it('keeps the last month clear of the total columns after the sidebar folds and the window narrows', async () => {
    const w = await openAnalytics(1280);
    const scroller = w.page.locator('.category-months .heat-scroll');
    await scroller.scrollIntoViewIfNeeded();
    // The first row's last month against its first total column, which stays over the
    // months: "inside the box" would hold under that column too.
    const lastMonth = () => scroller.evaluate((s) => {
      const row = s.querySelector('.heat-row')!;
      const cell = [...row.querySelectorAll('.heat-cell')].at(-1)!.getBoundingClientRect();
      const total = row.querySelector('.heat-tail')!.getBoundingClientRect();
      return { month: [...s.querySelectorAll('.heat-col')].at(-1)!.textContent, clear: cell.right <= total.left + 0.5 };
    });
    const scrolls = () => scroller.evaluate((s) => s.scrollWidth > s.clientWidth);
    const fold = (name: string) => w.page.getByRole('button', { name: `${name} боковую панель` }).click();
    expect(await scrolls()).toBe(true);
    expect(await lastMonth()).toEqual({ month: 'май', clear: true });

    const steps: Array<[string, () => Promise<unknown>]> = [
      ['свёрнута панель', () => fold('Свернуть')],
      ['развёрнута панель', () => fold('Развернуть')],
      ['1000 px', () => w.page.setViewportSize({ width: 1000, height: 800 })],
      ['снова 1280 px', () => w.page.setViewportSize({ width: 1280, height: 800 })],
    ];
    for (const [step, act] of steps) {
      await act();
      await expect.poll(lastMonth, { timeout: 10_000, message: step }).toEqual({ month: 'май', clear: true });
    }
    // Back where it started, the table scrolls again: the last check was not a wide box's.
    expect(await scrolls()).toBe(true);
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'analytics-heat-refolded');
  });
});

describe('clicks', () => {
  it('a month column opens the overview of that month', async () => {
    const w = await openAnalytics();
    const march = w.page.locator('.income-spending').getByRole('button', { name: 'мар', exact: true });
    await march.hover();
    const tip = w.page.locator('.income-spending .chart-tip');
    expect(await tip.locator('.analytics-tip-title').textContent()).toBe('Март 2025');
    expect(await tip.locator('.analytics-tip-line').evaluateAll((ls) => ls.map((l) => l.textContent))).toEqual([
      text('Поступления320 892 ₽'), text('Траты265 912 ₽'), text('Остаток54 980 ₽ · 17 %'),
    ]);
    await saveScreenshots(w.page, 'analytics-tip');
    await march.click();
    expect(await w.page.locator('.page-view').getAttribute('data-page')).toBe('overview');
    await expect.poll(() => w.page.locator('.period-caption').textContent()).toBe('Март 2025');
    expect(lastOverviewCall(w)).toEqual({ start: '2025-03-01', end: '2025-03-31' });
  });

  it('a category cell opens the feed for its month', async () => {
    const w = await openAnalytics();
    const row = w.page.locator('.heat-row', { has: w.page.getByRole('rowheader', { name: 'Супермаркеты', exact: true }) });
    // June 2024 is the first column: March 2025 is the tenth.
    const march = row.locator('.heat-cell').nth(9);
    expect(await march.textContent()).not.toBe('—');
    await march.click();
    expect(await w.page.locator('.page-view').getAttribute('data-page')).toBe('feed');
    await expect.poll(() => lastOverviewCall(w)).toEqual({ start: '2025-03-01', end: '2025-03-31' });
  });

  it('"В ленте" opens the feed over the whole range', async () => {
    const w = await openAnalytics();
    await detail(w).getByRole('button', { name: 'В ленте' }).click();
    expect(await w.page.locator('.page-view').getAttribute('data-page')).toBe('feed');
    await expect.poll(() => lastOverviewCall(w)).toEqual({ start: '2024-06-01', end: '2025-05-05' });
  });
});

describe('books changes', () => {
  it('reload analytics once on "books-changed"', async () => {
    const w = await openAnalytics();
    const from = w.backend.calls.length;
    await w.page.evaluate(() =>
      (window as unknown as { __KORVELIN_BRIDGE__: { _emit(n: string, p: unknown): void } }).__KORVELIN_BRIDGE__._emit('books-changed', null));
    await expect.poll(() => callCounts(w.backend, from).analytics ?? 0).toBe(1);
    await settled(w.backend);
    expect(callCounts(w.backend, from).analytics).toBe(1);
  });
});
