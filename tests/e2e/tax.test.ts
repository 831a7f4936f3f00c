// The tax screen on the small world: the year as of 5 May 2025, then two years on.
import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { refusing, type Refusing } from './refusing';
import { callCounts, freshFolder, openWorld, saveScreenshots, settled, sharedWorld, type WorldChoice, type WorldPage } from './screens';

const world = sharedWorld('small');

const NB = '\u00a0';
// Figures are written with no-break spaces: inside numbers, before "₽" and "%", after "≈".
const text = (s: string) =>
  s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`).replace(/ %/g, `${NB}%`).replace(/≈ /g, `≈${NB}`);

const laterDay = '2027-01-15';

// The tax screen opened from the sidebar, once its report is drawn; `from` is where its
// calls begin in the log.
async function openTax(dir: string, choice: WorldChoice = {}): Promise<WorldPage & { from: number }> {
  const w = await openWorld(dir, choice);
  await settled(w.backend);
  const from = w.backend.calls.length;
  await w.page.locator('.sidebar').getByRole('button', { name: 'Налоги' }).click();
  await w.page.locator('.tax, .empty-state').first().waitFor();
  await settled(w.backend);
  await w.page.mouse.move(1200, 790);
  return { ...w, from };
}

const taxCalls = (w: WorldPage, from = 0) => w.backend.calls.slice(from).filter((c) => c.name === 'tax_year').map((c) => c.args);
const years = (w: WorldPage) => w.page.getByRole('radiogroup', { name: 'Год' }).getByRole('radio');
const chosenYear = (w: WorldPage) => w.page.getByRole('radiogroup', { name: 'Год' }).locator('[aria-checked="true"]').textContent();

const figures = (w: WorldPage) =>
  w.page.locator('.tax-summary .key-figure').evaluateAll((fs) =>
    fs.map((f) => [f.querySelector('.key-figure-label')!.textContent, f.querySelector('.key-figure-value')!.textContent]));

// Each row of a card as [label, amount, note].
const rows = (card: Locator) =>
  card.locator('.tax-row').evaluateAll((rs) =>
    rs.map((r) => [
      r.querySelector('.tax-row-text')!.textContent,
      r.querySelector('.tax-row-amount')!.textContent,
      r.querySelector('.tax-row-note')?.textContent ?? null,
    ]));

const card = (w: WorldPage, cls: string) => w.page.locator(`.tax-card.${cls}`);
const forecastText = (w: WorldPage) => w.page.locator('.tax-forecast-text').textContent();

const julyForecast =
  'Если зарплата останется как в апреле (начислено 351 599 ₽ в месяц): ставка 15 % — с июля, выплата станет меньше на ≈ 7 032 ₽ в месяц.';

describe('the year as of 5 May 2025', () => {
  it('asks for this year only and shows the summary', async () => {
    const w = await openTax(world.dir);
    expect(await years(w).allTextContents()).toEqual(['2025']);
    expect(await chosenYear(w)).toBe('2025');
    expect(taxCalls(w, w.from)).toEqual([{ year: 2025 }]);

    // The hint's button follows a blank.
    expect(await w.page.locator('.page-subtitle').textContent()).toBe('По данным на 30.04.2025 · НДФЛ с зарплаты — расчёт по выпискам ');
    expect(await w.page.locator('.page-subtitle .hint-button').count()).toBe(1);
    expect(await figures(w)).toEqual([
      ['НДФЛ за 2025', text('183 361 ₽')],
      ['Ставка зарплаты на 30 апреля', text('13 %')],
      ['Доплатить самому', text('0 ₽')],
      ['Вернётся по ИИС', text('0 ₽')],
    ]);
    const notes = await w.page.locator('.tax-summary .key-figure-note').allTextContents();
    expect(notes).toEqual([
      'расчёт: с зарплаты, у брокера и самому',
      'по ней облагается следующий рубль',
      'ничего — налог удерживают работодатель и брокер',
      text('за взносы 0 ₽'),
    ]);
    expect(await forecastText(w)).toBe(text(julyForecast));
  });

  it('lays out the bases, the bar and the notes', async () => {
    const w = await openTax(world.dir);
    const main = card(w, 'tax-main');
    expect(await main.locator('.card-title').textContent()).toBe(text('Основная база · 13 % '));
    expect(await rows(main)).toEqual([
      ['Зарплата на счёт', text('1 227 110,79 ₽'), null],
      ['Начислено до налога', text('1 410 472,00 ₽'), null],
      ['НДФЛ с зарплаты', text('183 361,00 ₽'), null],
      ['Проценты иностранных банков', text('0 ₽'), null],
      ['Доплата по 3-НДФЛ', text('0 ₽'), 'декларация до 30 апреля 2026, уплата до 15 июля'],
    ]);

    const invest = card(w, 'tax-invest');
    expect(await invest.locator('.card-title').textContent()).toBe(text('Инвестиционная база · 13 % '));
    const investRows = await rows(invest);
    expect(investRows.map((r) => r[0])).toEqual([
      'Купоны вне ИИС', 'Дивиденды', 'Удержано брокером', 'Проценты по вкладам и счетам в банках РФ',
      'Не облагается', 'Облагается сверх лимита', 'Налог с процентов',
    ]);
    expect(investRows.slice(4)).toEqual([
      ['Не облагается', text('210 000 ₽'), null],
      ['Облагается сверх лимита', text('0 ₽'), null],
      ['Налог с процентов', text('0 ₽'), 'по уведомлению ФНС, уплата до 1 декабря 2026'],
    ]);
    const fill = invest.locator('.tax-exempt-fill');
    expect(await fill.getAttribute('class')).toBe('tax-exempt-fill');
    const colours = await w.page.evaluate(() => {
      const f = document.querySelector('.tax-exempt-fill')!;
      const probe = document.createElement('div');
      probe.style.color = 'var(--accent)';
      document.body.append(probe);
      const accent = getComputedStyle(probe).color;
      probe.remove();
      return [getComputedStyle(f).backgroundColor, accent];
    });
    expect(colours[0]).toBe(colours[1]);

    expect(await rows(card(w, 'tax-iis'))).toEqual([
      ['Купоны на ИИС', text('0 ₽'), null],
      ['Взносы за год', text('0 ₽'), null],
      ['Возврат НДФЛ за взносы', text('0 ₽'), null],
    ]);
    const notes = await w.page.locator('.tax-note').allTextContents();
    // No broker is linked in this world: its day is not named.
    expect(notes[0]).toMatch(/^· Факт с 1 января по 30\.04\.2025;/);
    // A percent stays on the line of its figure.
    const scale = w.page.locator('.tax-note').first().locator('.num', { hasText: '13–22' });
    expect(await scale.textContent()).toBe('13–22 %');
    expect(await scale.evaluate((e) => getComputedStyle(e).whiteSpace)).toBe('nowrap');
    await saveScreenshots(w.page, 'tax');
  });

  it('reloads the report once on "books-changed"', async () => {
    const w = await openTax(world.dir);
    const from = w.backend.calls.length;
    await w.page.evaluate(() =>
      (window as unknown as { __KORVELIN_BRIDGE__: { _emit(n: string, p: unknown): void } }).__KORVELIN_BRIDGE__._emit('books-changed', null));
    await expect.poll(() => callCounts(w.backend, from).tax_year ?? 0).toBe(1);
    await settled(w.backend);
    expect(taxCalls(w, from)).toEqual([{ year: 2025 }]);
  });
});

describe('two years on', () => {
  it('offers every year from 2025, opens on today\'s and switches to 2025', async () => {
    const w = await openTax(world.dir, { today: laterDay });
    expect(await years(w).allTextContents()).toEqual(['2025', '2026', '2027']);
    expect(await chosenYear(w)).toBe('2027');
    expect(taxCalls(w, w.from)).toEqual([{ year: 2027 }]);
    expect((await figures(w))[1]?.[0]).toBe('Ставка зарплаты на 30 апреля 2025');
    expect(await w.page.locator('.tax-forecast').count()).toBe(0);
    const invest = await rows(card(w, 'tax-invest'));
    expect(invest.find((r) => r[0] === 'Не облагается')?.[1]).toBe('—');
    expect(await w.page.locator('.tax-exempt').count()).toBe(0);
    expect(await w.page.locator('.tax-note').allTextContents()).toContain(
      '· Необлагаемая сумма процентов за 2027 не задана — налог с процентов РФ не посчитан.',
    );

    const from = w.backend.calls.length;
    await years(w).getByText('2025').click();
    await expect.poll(() => w.page.locator('.key-figure-label').first().textContent()).toBe('НДФЛ за 2025');
    expect(taxCalls(w, from)).toEqual([{ year: 2025 }]);
    expect(await forecastText(w)).toBe(text(julyForecast));
    // No broker linked: the year's fact ends with the statements, and no broker's day is named.
    expect((await w.page.locator('.tax-note').first().textContent())).toMatch(/^· Факт с 1 января по 30\.04\.2025; /);
  });

  it('keeps the shown year under a refused one, and clears the error with the next', async () => {
    let stand!: Refusing;
    const w = await openTax(world.dir, { today: laterDay, through: (s) => (stand = refusing(s)) });
    stand.refuseOnce('tax_year', 'год вне диапазона');
    await years(w).getByText('2026').click();
    await w.page.locator('.error-block').waitFor();
    expect(await w.page.locator('.error-block').textContent()).toBe('год вне диапазона');
    expect(await w.page.locator('.key-figure-label').first().textContent()).toBe('НДФЛ за 2027');
    // The error stands above the report it leaves in place.
    expect(await w.page.locator('.error-block + .tax').count()).toBe(1);
    await saveScreenshots(w.page, 'tax-refused');

    await years(w).getByText('2025').click();
    await expect.poll(() => w.page.locator('.key-figure-label').first().textContent()).toBe('НДФЛ за 2025');
    expect(await w.page.locator('.error-block').count()).toBe(0);
  });
});

describe('an empty folder', () => {
  it('shows only the empty state, which leads to the overview', async () => {
    const w = await openTax(await freshFolder());
    const empty = w.page.locator('.empty-state');
    expect(await empty.locator('.empty-state-title').textContent()).toBe('Здесь будет НДФЛ за год');
    expect(await empty.locator('.empty-state-text').textContent()).toBe(
      'Загрузите выписки — налог посчитается по зарплате, процентам и операциям брокера.',
    );
    expect(await w.page.locator('.tax, .tax-summary, .tax-card, .tax-note').count()).toBe(0);
    expect(await w.page.locator('.page-subtitle').textContent()).toBe('НДФЛ за год по выпискам и операциям брокера, факт с 1 января');
    await saveScreenshots(w.page, 'tax-empty');
    await empty.getByRole('button', { name: 'Начало работы' }).click();
    expect(await w.page.locator('.page-title').textContent()).toBe('Обзор');
  });
});
