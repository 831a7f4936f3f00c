// The completeness screen on the small world, as of 5 May 2025.
import { describe, expect, it } from 'vitest';
import { fakeBank, type FakeBank } from './fakeBank';
import { openWorld, saveScreenshots, settled, sharedWorld, worldToday, type WorldPage } from './screens';
import { substituting, type Substituting } from './substituting';

const world = sharedWorld('small');

const NB = '\u00a0';
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`);

async function openCompleteness(w: WorldPage): Promise<void> {
  await w.page.locator('.sidebar').getByRole('button', { name: 'Полнота данных' }).click();
  await w.page.locator('.gap-list').waitFor();
  await settled(w.backend);
  // Away from the sidebar, so that no tooltip shows in the pictures.
  await w.page.mouse.move(1200, 10);
}

// Two rows in the days between the March and April statements of "Счёт t-bank 1".
const gapRows = [
  { day: '2025-03-30', kopecks: -64_000, description: 'Аптека' },
  { day: '2025-04-01', kopecks: -215_000, description: 'Продукты' },
];

const since = (w: WorldPage, from: number, name: string) => w.backend.calls.slice(from).filter((c) => c.name === name);

describe('completeness screen', () => {
  it('shows the figures, the groups and a transfer, and marks an own account with undo', async () => {
    let through: Substituting | undefined;
    const w = await openWorld(await world.copy(), { through: (stand) => (through = substituting(stand)) });
    await openCompleteness(w);
    const page = w.page;

    const figures = page.locator('.completeness .key-figure');
    expect(await figures.locator('.key-figure-value').allTextContents()).toEqual(['28', text('0 ₽'), text('71 575 ₽')]);
    expect(await figures.first().locator('.key-figure-note').textContent()).toBe('с начала данных, 1 января 2024');
    expect(await page.locator('.untracked-account').allTextContents()).toEqual([text('Вклад в другом банке · rshb · 16 · ушло 1 584 ₽')]);
    expect(await page.locator('.unpaired-group-name').allTextContents()).toEqual([
      'Счёт sber 3', 'Счёт dom-rf 6', 'Счёт t-bank 1', 'Счёт yandex 4', 'Счёт ozon 5', 'Счёт alfa 2',
    ]);
    const detail = page.locator('.unpaired-detail');
    expect(await detail.locator('.card-title').textContent()).toBe('Счёт sber 3 · Личный перевод средств');
    expect(await detail.locator('.unpaired-range').textContent()).toBe('26 августа 2024 – 10 апреля 2025');
    expect(await detail.locator('.unpaired-sums').textContent()).toBe(text('Пришло без пары 23 780 ₽'));
    await saveScreenshots(page, 'completeness');

    // A transfer opens in the card; one that is gone says so and leaves the rest.
    const asked = w.backend.calls.length;
    await detail.locator('.unpaired-op').first().click();
    await page.locator('.side-panel').waitFor();
    expect(since(w, asked, 'operations').map((c) => c.args)).toEqual([
      { query: { start: '2025-04-10', end: '2025-04-10', account: 'sber/schet-3', limit: 1000 } },
    ]);
    await page.getByRole('button', { name: 'Закрыть' }).click();
    through!.answerOnce('operations', { ok: { total: 0, items: [] } });
    await detail.locator('.unpaired-op').nth(1).press('Enter');
    await expect.poll(() => page.locator('.error-block').textContent()).toContain('операция не найдена — данные изменились, обновите раздел');
    expect(await page.locator('.side-panel').count()).toBe(0);

    // Marking the other side as an own account takes every unpaired transfer of it.
    await detail.getByRole('button', { name: 'Это мой счёт без выписок…' }).click();
    const dialog = page.locator('dialog');
    await expect.poll(() => dialog.locator('.untracked-rule').inputValue()).toBe('ИВАНОВ ИВАН ИВАНОВИЧ перевод средств');
    await dialog.locator('.untracked-label').fill('Карта жены');
    const save = dialog.getByRole('button', { name: 'Это мой счёт · 28' });
    await expect.poll(() => save.isEnabled()).toBe(true);
    await saveScreenshots(page, 'completeness-untracked-dialog');
    const saving = w.backend.calls.length;
    await save.click();
    await expect.poll(() => page.locator('.notice-text').textContent()).toBe('Свой счёт без выписок отмечен · «Карта жены» — 28 переводов');
    await page.locator('.notice-text').hover(); // holds its time until the undo
    expect(since(w, saving, 'registry_edit').map((c) => c.args)).toEqual([
      { edit: { op: 'mark_untracked', label: 'Карта жены', bank: '', pattern: 'ИВАНОВ ИВАН ИВАНОВИЧ перевод средств' } },
    ]);
    await expect.poll(() => page.locator('.completeness-none').textContent()).toBe('У всех своих переводов есть вторая сторона');
    expect(await page.locator('.untracked-account').allTextContents()).toEqual([
      text('Карта жены · 28 · пришло 71 575 ₽'), text('Вклад в другом банке · rshb · 16 · ушло 1 584 ₽'),
    ]);

    await page.getByRole('button', { name: 'Отменить' }).click();
    await expect.poll(() => page.locator('.unpaired-group-name').count()).toBe(6);
    expect(await figures.first().locator('.key-figure-value').textContent()).toBe('28');
  });

  it('notes what its tiles sum, and they sum the groups below', async () => {
    const w = await openWorld(world.dir);
    await openCompleteness(w);
    const page = w.page;
    const figures = page.locator('.completeness-figures .key-figure');
    expect(await figures.locator('.key-figure-label').allTextContents()).toEqual(['Переводов без пары', 'Ушло без пары', 'Пришло без пары']);
    const notes = await figures.locator('.key-figure-note').allTextContents();
    expect(notes).toEqual(['с начала данных, 1 января 2024', 'вторая сторона не найдена', 'вторая сторона не найдена']);
    for (const note of notes) expect(note).not.toContain('без выписок');

    // The tiles sum the groups to the kopeck; each group's sums and the tiles show those
    // figures in whole roubles.
    const reply = (await w.backend.invoke('completeness', {})) as {
      ok: { out_rub: string; in_rub: string; groups: Array<{ out_rub: string; in_rub: string }> };
    };
    const kopecks = (money: string) => Math.round(Number(money) * 100);
    const { groups: exact } = reply.ok;
    const total = { out: kopecks(reply.ok.out_rub), in: kopecks(reply.ok.in_rub) };
    expect(total).toEqual({
      out: exact.reduce((s, g) => s + kopecks(g.out_rub), 0),
      in: exact.reduce((s, g) => s + kopecks(g.in_rub), 0),
    });
    expect(total.in).toBeGreaterThan(0);
    const roubles = (shown: string) => Number(shown.replace(/[^\d]/g, ''));
    const near = (shown: number, kop: number) => Math.abs(shown * 100 - kop) <= 100;
    const tiles = await figures.locator('.key-figure-value').allTextContents();
    const tile = { out: roubles(tiles[1]!), in: roubles(tiles[2]!) };
    expect(near(tile.out, total.out) && Math.abs(tile.out * 100 - total.out) <= 50, tiles[1]).toBe(true);
    expect(Math.abs(tile.in * 100 - total.in) <= 50, tiles[2]).toBe(true);
    // Each group's two figures as shown, column by column, add up to the tiles as shown,
    // and the group's line in the list is the sum of its two.
    const groups = page.locator('.unpaired-group');
    expect(await groups.count()).toBe(exact.length);
    const sums = { out: 0, in: 0 };
    for (const [i, g] of exact.entries()) {
      await groups.nth(i).click();
      await expect.poll(() => groups.nth(i).getAttribute('aria-pressed')).toBe('true');
      const shown = { out: 0, in: 0 };
      for (const line of await page.locator('.unpaired-detail .unpaired-sums > span').allTextContents()) {
        if (line.startsWith('Ушло без пары')) shown.out = roubles(line);
        else if (line.startsWith('Пришло без пары')) shown.in = roubles(line);
      }
      expect(near(shown.out, kopecks(g.out_rub)) && near(shown.in, kopecks(g.in_rub)), JSON.stringify({ shown, g })).toBe(true);
      expect(roubles((await groups.nth(i).locator('.unpaired-group-money').textContent())!), `группа ${i + 1}`).toBe(shown.out + shown.in);
      sums.out += shown.out;
      sums.in += shown.in;
    }
    expect(sums).toEqual(tile);
    // The marked accounts' card sums another set, shown apart.
    expect(await page.locator('.untracked-account').allTextContents()).toEqual([text('Вклад в другом банке · rshb · 16 · ушло 1 584 ₽')]);
    await saveScreenshots(page, 'completeness-notes');
  });

  it('says «нет курса» for a sum with no rate, never a zero', async () => {
    let through: Substituting | undefined;
    const w = await openWorld(world.dir, { through: (stand) => (through = substituting(stand)) });
    // The small world's answer, with one transfer in tenge that has no rate: alone in a group
    // of its own, and beside priced ones in the first group.
    const reply = (await w.backend.invoke('completeness', {})) as { ok: { missing_rates: string[]; count: number; groups: Array<Record<string, unknown>> } };
    const answer = structuredClone(reply.ok);
    const first = answer.groups[0] as { ops: Array<Record<string, unknown>>; count: number };
    const tenge = (id: number, amount: string) => ({ id, date: '2025-04-15', amount, currency: 'KZT', text: 'Перевод в тенге' });
    first.ops = [...first.ops, tenge(900001, '25000.00')];
    first.count += 1;
    answer.groups.push({
      ...first, account: 'kz/schet', name: 'Счёт в тенге', source: 'Перевод в тенге', bank: false, bank_id: null,
      count: 1, in_rub: '0.00', out_rub: '0.00', ops: [tenge(900002, '5000.00')],
    });
    answer.count += 2;
    answer.missing_rates = ['KZT'];
    through!.answerOnce('completeness', { ok: answer });
    await openCompleteness(w);
    const page = w.page;
    expect(await page.locator('.completeness-rates').textContent()).toBe('Нет курса ЦБ: KZT — эти переводы в рублёвые суммы не вошли.');

    const groups = page.locator('.unpaired-group');
    const last = groups.last();
    expect(await last.locator('.unpaired-group-name').textContent()).toBe('Счёт в тенге');
    expect(await last.locator('.unpaired-group-money').textContent()).toBe('нет курса');
    await last.click();
    expect(await page.locator('.unpaired-detail .unpaired-sums').textContent()).toBe('Пришло без пары нет курса');
    await page.mouse.move(1200, 10);
    await saveScreenshots(page, 'completeness-no-rate');

    await groups.first().click();
    expect(await groups.first().locator('.unpaired-group-money').textContent()).toBe(text('23 780 ₽ + нет курса: KZT'));
    expect(await page.locator('.unpaired-detail .unpaired-sums').textContent()).toBe(text('Пришло без пары 23 780 ₽ + нет курса: KZT'));
    for (const shown of await groups.locator('.unpaired-group-money').allTextContents()) expect(shown).not.toBe(text('0 ₽'));
  });

  it('opens on the gap the overview names with its how-to text open, and orders a gap from the bank window', async () => {
    let bank: FakeBank | undefined;
    const w = await openWorld(await world.copy(), {
      through: (stand) => (bank = fakeBank(stand, {
        today: worldToday,
        planned: [{ account: 't-bank/schet-1', number: '40817810000000001000', delivers: { rows: gapRows } }],
      })),
    });
    const page = w.page;
    await page.locator('.attention-card').waitFor();
    await page.getByRole('button', { name: 'Предыдущий период' }).click();
    await expect.poll(() => page.locator('.period-caption').textContent()).toBe('Апрель 2025');
    const card = page.locator('.attention-card');
    await card.getByRole('button', { name: 'Ещё 4' }).click();
    await card.locator('[data-kind="gap"]').getByRole('button', { name: 'Валютный CNY 8' }).click();
    await page.locator('.gap-line-focused').waitFor();
    await settled(w.backend);
    await page.mouse.move(1200, 10);

    const focused = page.locator('.gap-line-focused');
    expect(await focused.count()).toBe(1);
    expect(await focused.locator('.gap-range').textContent()).toBe('13 марта – 11 апреля');
    expect(await page.locator('.gap-how').allTextContents()).toEqual([
      'Альфа-Банк: закажите «Выписка по счёту» — за 13 марта – 11 апреля и загрузите PDF в «Выписках».',
    ]);
    expect(await focused.evaluate((el) => {
      const r = el.getBoundingClientRect();
      return r.top >= 0 && r.bottom <= window.innerHeight;
    })).toBe(true);
    await saveScreenshots(page, 'completeness-gap');

    // A gap of an account the bank plans waits for the login; closing the window fails it.
    const gap = page.locator('.gap-line').filter({ hasText: 'Счёт t-bank 1' }).filter({ hasText: '30 марта – 1 апреля' });
    const fetch = gap.getByRole('button', { name: 'Получить выписку' });
    const gapsBefore = await page.locator('.gap-line').count();
    const opening = w.backend.calls.length;
    await fetch.click();
    await expect.poll(() => gap.locator('.gap-run').textContent()).toBe('Войдите в окне банка — выписка закажется сама');
    expect(await fetch.isDisabled()).toBe(true);
    expect(since(w, opening, 'bank_open').map((c) => c.args)).toEqual([{ id: 't-bank' }]);
    bank!.window.close();
    await expect.poll(() => gap.locator('.error-block').textContent()).toBe('окно банка закрыто — вход не выполнен');
    await settled(w.backend);
    await page.mouse.move(1200, 10);
    await saveScreenshots(page, 'completeness-gap-closed');

    // Retried and logged in: the statement of those days comes and fills the gap.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { __gapRuns: string[] }).__gapRuns = seen;
      new MutationObserver(() => {
        for (const el of document.querySelectorAll('.gap-run')) if (!seen.includes(el.textContent ?? '')) seen.push(el.textContent ?? '');
      }).observe(document.querySelector('.gap-list')!, { childList: true, subtree: true, characterData: true });
    });
    await fetch.click();
    await expect.poll(() => gap.locator('.gap-run').textContent()).toBe('Войдите в окне банка — выписка закажется сама');
    const login = w.backend.calls.length;
    bank!.window.login();
    await expect.poll(() => page.locator('.gap-line').count()).toBe(gapsBefore - 1);
    expect(await gap.count()).toBe(0);
    expect(since(w, login, 'bank_fetch_gap').map((c) => c.args)).toEqual([
      { id: 't-bank', account: 't-bank/schet-1', from: '2025-03-30', to: '2025-04-01' },
    ]);
    expect(await page.evaluate(() => (window as unknown as { __gapRuns: string[] }).__gapRuns)).toEqual([
      'Войдите в окне банка — выписка закажется сама', 'Заказываю выписку…', '+2 операции, остаток на 05.05.2025',
    ]);
    await settled(w.backend);

    await focused.getByRole('button', { name: '«Выписках»' }).click();
    await expect.poll(() => page.locator('.page-title').first().textContent()).toMatch(/^Выписки/);
  });
});
