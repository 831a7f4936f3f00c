// The overview screen on the small world, as of 5 May 2025 with April chosen.
import { describe, expect, it } from 'vitest';
import { callCounts, freshFolder, openWorld, saveScreenshots, settled, sharedWorld, type WorldPage } from './screens';

const world = sharedWorld('small');

const NB = '\u00a0';
// Figures are written with no-break spaces: inside numbers, before "₽" and after "≈".
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`).replace(/≈ /g, `≈${NB}`);

// The page one month back from the stand's today, once April's overview is drawn.
async function openApril(): Promise<WorldPage> {
  const w = await openWorld(world.dir);
  await w.page.locator('.attention-card').waitFor();
  await w.page.getByRole('button', { name: 'Предыдущий период' }).click();
  await expect.poll(() => w.page.locator('.period-caption').textContent()).toBe('Апрель 2025');
  await expect.poll(() => w.page.locator('.latest-card .list-section').count()).toBeGreaterThan(0);
  await settled(w.backend);
  // Away from the picker's arrow, so that nothing shows hovered.
  await w.page.mouse.move(1200, 790);
  return w;
}

const lineKinds = (w: WorldPage) =>
  w.page.locator('.attention-line').evaluateAll((lines) => lines.map((l) => (l as HTMLElement).dataset.kind));

describe('attention list', () => {
  it('folds to the critical line and unfolds to every kind in order', async () => {
    const w = await openApril();
    const card = w.page.locator('.attention-card');
    expect(await card.locator('.card-title').textContent()).toBe('Требует внимания · 5');
    expect(await lineKinds(w)).toEqual(['no_balance']);
    const noBalance = card.locator('[data-kind="no_balance"]');
    expect(await noBalance.locator('.attention-text').textContent()).toMatch(/^Нет остатка в выписках — введите текущий: /);
    expect(await noBalance.locator('.link-button').allTextContents()).toEqual([
      'Валютный CNY 8', 'Счёт dom-rf 6', 'Счёт ozon 5', 'Счёт sber 3', 'Счёт t-bank 1', 'Валютный USD 7', 'Счёт yandex 4',
    ]);

    await card.getByRole('button', { name: 'Ещё 4' }).click();
    expect(await lineKinds(w)).toEqual(['no_balance', 'snapshot', 'gap', 'stale', 'unmatched']);
    expect(await card.locator('[data-kind="unmatched"] .attention-text').textContent()).toBe(
      'Свои переводы без второй стороны за апрель: 2 · с 1 января 2024: 28 — не хватает выписок другого счёта',
    );
    // One account with many mismatching hand-entered balances is named once, with their count.
    const snapshot = card.locator('[data-kind="snapshot"]');
    expect(await snapshot.locator('.attention-text').textContent()).toBe('Ручной остаток расходится с операциями: Счёт alfa 2 · 15');
    expect(await snapshot.locator('.link-button').allTextContents()).toEqual(['Счёт alfa 2']);
    await saveScreenshots(w.page, 'overview-attention');
    expect(await card.locator('[data-kind="gap"] .attention-text').textContent()).toMatch(
      /^Пропуск между выписками: Валютный CNY 8 1–11 апреля, Счёт dom-rf 6 1–2 апреля, /,
    );
    await card.getByRole('button', { name: 'Свернуть' }).click();
    expect(await lineKinds(w)).toEqual(['no_balance']);
  });
});

describe('capital and period', () => {
  it('shows the capital, its gaps, the rates and the period figures', async () => {
    const w = await openApril();
    const capital = w.page.locator('.capital-card');
    expect(await capital.locator('.capital-date').textContent()).toBe('на 5 мая');
    expect(await capital.locator('.capital-figure').textContent()).toBe(text('≈ 1 001 289 ₽'));
    expect(await capital.locator('.capital-note').allTextContents()).toEqual([
      'не учтены счета без остатка (7) — введите их остатки',
    ]);
    expect(await capital.locator('.capital-rates').textContent()).toBe(text('Курсы ЦБ на 30.04: CNY 12,99 ₽ · USD 93,59 ₽'));

    const figures = await w.page.locator('.period-card .key-figure').evaluateAll((fs) =>
      fs.map((f) => [...f.children].map((c) => c.textContent)));
    expect(figures).toEqual([
      ['Поступления', text('332 822 ₽'), text('зарплата 305 892 ₽ · прочие 26 930 ₽')],
      ['Траты', text('434 869 ₽')],
      ['Поступления − траты', text('−102 047 ₽'), 'потрачено больше, чем пришло'],
    ]);
    expect(await w.page.locator('.period-card .period-line').textContent()).toBe(text('На свои счета без выписокушло 99 ₽'));
  });
});

describe('period picker', () => {
  it('asks for the pay periods once per choice of "С зарплаты"', async () => {
    const w = await openApril();
    const payCalls = () => callCounts(w.backend).pay_periods ?? 0;
    const kinds = w.page.getByRole('radiogroup', { name: 'Вид периода' });
    const caption = w.page.locator('.period-caption');
    expect(payCalls()).toBe(0);

    await kinds.getByRole('radio', { name: 'С зарплаты' }).click();
    await expect.poll(() => caption.textContent()).toMatch(/зарплаты/);
    await settled(w.backend);
    expect(payCalls()).toBe(1);

    // Stepping through the payouts reads the list already loaded.
    const paidBefore = await caption.textContent();
    await w.page.getByRole('button', { name: 'Предыдущий период' }).click();
    await expect.poll(() => caption.textContent()).not.toBe(paidBefore);
    await settled(w.backend);
    expect(payCalls()).toBe(1);

    await kinds.getByRole('radio', { name: 'Месяц' }).click();
    await expect.poll(() => caption.textContent()).not.toMatch(/зарплаты/);
    await kinds.getByRole('radio', { name: 'С зарплаты' }).click();
    await expect.poll(() => caption.textContent()).toMatch(/зарплаты/);
    await settled(w.backend);
    expect(payCalls()).toBe(2);
  });
});

// The whole roubles of the last figure of a text, sign dropped: "−59 336 ₽" → "59336".
const roubles = (s: string | null) => /([\d\u00a0]+)\u00a0₽$/.exec(s ?? '')?.[1]?.replace(/\u00a0/g, '') ?? null;

describe('period figures against the feed', () => {
  it('each spending bar and "Траты" equal the total of the feed they open', async () => {
    const w = await openApril();
    const feedTotal = async () => {
      await w.page.locator('.feed-results').waitFor();
      await expect.poll(() => w.page.locator('.feed-results .loading').count(), { timeout: 30_000 }).toBe(0);
      return roubles(await w.page.locator('.page-subtitle').textContent());
    };
    const toOverview = async () => {
      await w.page.locator('.sidebar').getByRole('button', { name: 'Обзор' }).click();
      await expect.poll(() => w.page.locator('.period-caption').textContent()).toBe('Апрель 2025');
      await settled(w.backend);
    };
    const spending = w.page.locator('.category-card', { has: w.page.locator('.card-title', { hasText: 'Траты по категориям' }) });
    const labels = await spending.locator('.bar-list-label').allTextContents();
    expect(labels.length).toBeGreaterThan(3);
    for (const [i, label] of labels.entries()) {
      const bar = spending.locator('.bar-list-row').nth(i);
      const figure = roubles(await bar.locator('.bar-list-figure').textContent());
      await bar.click();
      await expect.poll(feedTotal, { message: label }).toBe(figure);
      await toOverview();
    }

    const figures = await w.page.locator('.period-card .key-figure').evaluateAll((fs) =>
      fs.map((f) => [...f.children].map((c) => c.textContent)));
    const total = roubles(figures.find((f) => f[0] === 'Траты')?.[1] ?? null);
    expect(total).toBe('434869');
    await w.page.locator('.sidebar').getByRole('button', { name: 'Лента' }).click();
    await expect.poll(() => w.page.locator('.period-caption').textContent()).toBe('Апрель 2025');
    await w.page.getByRole('radiogroup', { name: 'Группа операций' }).getByRole('radio', { name: 'Траты' }).click();
    await expect.poll(feedTotal).toBe(total);
  });
});

describe('latest operations', () => {
  it('asks for eight of the period, groups them by day and opens the account of a row', async () => {
    const w = await openApril();
    const asked = w.backend.calls.filter((c) => c.name === 'operations').at(-1);
    expect(asked?.args).toEqual({ query: { start: '2025-04-01', end: '2025-04-30', limit: 8 } });

    const card = w.page.locator('.latest-card');
    expect(await card.locator('.card-header-right').textContent()).toBe('Вся лента · 201');
    // The day's ten operations, not the eight rows shown, make its figure: as the feed has it.
    expect(await card.locator('.list-section-head').evaluateAll((hs) => hs.map((h) => [...h.children].map((c) => c.textContent))))
      .toEqual([['Среда, 30 апреля', 'показаны 8 из 10', text('−20 661 ₽')]]);
    expect(await card.locator('.list-row').count()).toBe(8);
    await saveScreenshots(w.page, 'overview');

    // A row opens its account, as the sidebar marks it.
    const row = card.locator('.list-row').first();
    expect(await row.locator('.op-account').textContent()).toBe('Счёт dom-rf 6');
    await row.click();
    expect(await w.page.locator('.page-title').textContent()).toBe('Счёт dom-rf 6');
    expect(await w.page.locator('.sidebar').getByRole('button', { name: 'Счёт dom-rf 6' }).getAttribute('aria-current')).toBe('page');
  });

  it('heads its cut day with the figure the feed gives the whole day', async () => {
    const w = await openApril();
    const heading = (scope: string) => w.page.locator(`${scope} .list-section-head`).first()
      .evaluate((h) => [h.querySelector('.list-section-title')!.textContent, h.querySelector('.list-section-figure')?.textContent]);
    const latest = await heading('.latest-card');
    await w.page.locator('.latest-card').getByRole('button', { name: /^Вся лента/ }).click();
    await expect.poll(() => w.page.locator('.page-title').textContent()).toBe('Лента');
    await expect.poll(() => w.page.locator('.day-op-list .list-section').count()).toBeGreaterThan(1);
    expect(await heading('.page')).toEqual(latest);
    expect(await w.page.locator('.page .list-section').first().locator('.list-row').count()).toBe(10);
    expect(await w.page.locator('.page .list-section-note').count()).toBe(0);
  });

  it('reloads the overview and the operations once each on "books-changed"', async () => {
    const w = await openApril();
    const from = w.backend.calls.length;
    await w.page.evaluate(() =>
      (window as unknown as { __KORVELIN_BRIDGE__: { _emit(n: string, p: unknown): void } }).__KORVELIN_BRIDGE__._emit('books-changed', null));
    await expect.poll(() => callCounts(w.backend, from).operations ?? 0).toBe(1);
    await settled(w.backend);
    const counts = callCounts(w.backend, from);
    expect([counts.overview, counts.operations]).toEqual([1, 1]);
  });
});

describe('first start', () => {
  it('shows the first-start card without the period picker on a fresh folder', async () => {
    const w = await openWorld(await freshFolder());
    await w.page.locator('.first-start').waitFor();
    const card = w.page.locator('.first-start');
    expect(await card.locator('.first-start-title').textContent()).toBe('Начало работы');
    expect(await card.locator('.first-start-intro .first-start-text').textContent()).toBe('Все ваши банки в одном окне — по их выпискам.');
    expect(await w.page.locator('.page-subtitle').textContent()).toBe('на 5 мая');
    expect(await w.page.locator('.period-picker').count()).toBe(0);
    expect(await w.page.locator('.attention-card, .capital-card').count()).toBe(0);
    await saveScreenshots(w.page, 'overview-first-start');
  });
});
