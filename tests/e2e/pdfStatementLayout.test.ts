// PDFs of made-up banks' layouts on the small world: a file no layout fits opens «Разметка
// PDF», its header, edges, roles and labels are set on the page drawn from its words, by the
// keyboard where it can be; what is stored is what the preview showed; the next statement of
// the layout loads with no screen; a tampered copy shows both figures and stores nothing; a
// layout with a balance column reaches its level; the layout changed later from Справочник
// opens on its last statement with its edges where they were saved. The screen scanned by
// axe in both themes with privacy off and on at both window sizes, walked by the keyboard,
// and pictured.
import { describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { dialogsOpened, focusIsOn, scan, scanDialog, setPrivate, walkByKeyboard } from './a11y';
import { profiledPdf, type ProfiledPdf } from './profiledPdf';
import { saveScreenshots, settled, sharedWorld, type WorldPage } from './screens';
import { accountNamed, adoptAsNew, chooseFiles, openStatements, operationsOf, statementsOf } from './tableFiles';

const world = sharedWorld('small');

const pdfFile = (name: string, statement: ProfiledPdf) => ({ name, mimeType: 'application/pdf', buffer: statement.bytes });
const layoutDialog = (page: Page) => page.getByRole('dialog', { name: 'Разметка PDF' });

async function previewSettled(w: WorldPage): Promise<void> {
  await settled(w.backend);
  await layoutDialog(w.page).locator('.mapping-reading').waitFor({ state: 'detached' });
}

// An edge moved by the arrows alone until it stands within a point of `target`.
async function edgeTo(page: Page, n: number, target: number): Promise<void> {
  const slider = layoutDialog(page).getByRole('slider', { name: `граница ${n}`, exact: true });
  await slider.focus();
  for (let i = 0; i < 400; i++) {
    const d = target - Number(await slider.getAttribute('aria-valuenow'));
    if (Math.abs(d) < 1) return;
    const arrow = d > 0 ? 'ArrowRight' : 'ArrowLeft';
    await page.keyboard.press(Math.abs(d) >= 10 ? `Shift+${arrow}` : arrow);
  }
  throw new Error(`граница ${n} не дошла до ${target}`);
}

// The edges set by the keyboard: as many as the guess made, each moved to its place.
async function edgesTo(page: Page, targets: number[]): Promise<void> {
  const sliders = layoutDialog(page).getByRole('slider');
  while (await sliders.count() < targets.length) {
    await layoutDialog(page).getByRole('button', { name: 'Добавить границу' }).focus();
    await page.keyboard.press('Enter');
  }
  while (await sliders.count() > targets.length) {
    await sliders.last().focus();
    await page.keyboard.press('Delete');
  }
  // From the right, so that no edge is held back by its neighbour's old place.
  for (let n = targets.length; n >= 1; n--) await edgeTo(page, n, targets[n - 1]!);
  for (let n = 1; n <= targets.length; n++) await edgeTo(page, n, targets[n - 1]!);
}

async function selectByKeyboard(page: Page, select: Locator, label: string): Promise<void> {
  await select.focus();
  const texts = await select.evaluate((s: HTMLSelectElement) => [...s.options].map((o) => o.text));
  const shown = () => select.evaluate((s: HTMLSelectElement) => s.options[s.selectedIndex]!.text);
  const from = texts.indexOf(await shown());
  const to = texts.indexOf(label);
  expect(to, label).toBeGreaterThanOrEqual(0);
  for (let i = from; i !== to; i += Math.sign(to - from)) await page.keyboard.press(to > from ? 'ArrowDown' : 'ArrowUp');
  expect(await shown()).toBe(label);
}

const roleSelect = (page: Page, column: string) => layoutDialog(page).getByRole('combobox', { name: `Роль: ${column}` });

async function typeInto(page: Page, name: string, text: string): Promise<void> {
  const field = layoutDialog(page).getByRole('textbox', { name, exact: true });
  await field.focus();
  await page.keyboard.type(text);
}

// A label picked by a click on the word the value follows (the `nth` such word on the page).
async function pickLabel(page: Page, name: string, word: string, nth = 0): Promise<void> {
  const dialog = layoutDialog(page);
  await dialog.getByRole('button', { name: `${name}: выбрать слово на странице` }).click();
  await dialog.locator('.pdf-word').filter({ hasText: new RegExp(`^${word}$`, 'u') }).nth(nth).click();
}

async function showPage(page: Page, name: 'Первая' | 'Вторая' | 'Последняя'): Promise<void> {
  await layoutDialog(page).getByRole('radiogroup', { name: 'Страница' }).getByRole('radio', { name }).click();
}

const plainMoney = (text: string) => text.replace(/[\s\u00a0\u202f₽+]/gu, '').replace('−', '-').replace(',', '.');
const isoDay = (dotted: string) => dotted.split('.').reverse().join('-');

interface Shown { count: number; from: string; to: string; first: Array<[string, string, string]> }

async function shownPreview(page: Page): Promise<Shown> {
  const dialog = layoutDialog(page);
  const summary = (await dialog.locator('.mapping-summary').textContent())!;
  const m = /^(\d+) операц\S* · период (\S+) — (\S+)/u.exec(summary);
  expect(m, summary).not.toBeNull();
  const first = await dialog.locator('.mapping-first tbody tr').evaluateAll((rows) =>
    rows.map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent ?? '')));
  return {
    count: Number(m![1]), from: isoDay(m![2]!), to: isoDay(m![3]!),
    first: first.map(([day, amount, text]) => [isoDay(day!), plainMoney(amount!), text!]),
  };
}

// The head-and-totals layout as its user marks it: the header's second line joined, the
// edges put by the arrows, the labels of the head block and the totals line picked.
async function markHeadTotals(w: WorldPage): Promise<void> {
  const page = w.page;
  const dialog = layoutDialog(page);
  await dialog.waitFor();
  await previewSettled(w);
  // The header line guessed: the first with a date's and an amount's title.
  expect(await dialog.locator('.pdf-line-header').first().textContent()).toBe('Дата Описание Сумма');
  await selectByKeyboard(page, dialog.getByRole('combobox', { name: 'Строк в заголовке' }), '2');
  await edgesTo(page, [30, 95, 430, 565]);
  expect(await roleSelect(page, 'Столбец 1 · Дата операции').inputValue()).toBe('date');
  await selectByKeyboard(page, roleSelect(page, 'Столбец 2 · Описание'), 'Описание');
  expect(await roleSelect(page, 'Столбец 3 · Сумма в рублях').inputValue()).toBe('amount');
  await pickLabel(page, 'Номер счёта', 'счёта:');
  await pickLabel(page, 'Период', 'Период:');
  await pickLabel(page, 'Остаток на начало', 'остаток:', 0);
  await pickLabel(page, 'Остаток на конец', 'остаток:', 1);
  await showPage(page, 'Последняя');
  await dialog.getByRole('button', { name: 'Конец таблицы: выбрать слово на странице' }).click();
  await dialog.locator('.pdf-word').filter({ hasText: /^Итого$/u }).first().click();
  await showPage(page, 'Первая');
  await typeInto(page, 'Как называется банк', 'Банк Северный');
  await typeInto(page, 'Название разметки', 'Северный, счёт');
  await previewSettled(w);
}

describe('a PDF of a made-up layout', () => {
  it('is marked once on its page, stores what its preview showed, and loads the next statement with no screen', async () => {
    const march = await profiledPdf('head_totals');
    const w = await openStatements(await world.copy());
    const page = w.page;
    await page.getByRole('button', { name: 'Выбрать файлы' }).focus();
    await chooseFiles(w, [pdfFile('северный-март.pdf', march)]);
    await markHeadTotals(w);
    const dialog = layoutDialog(page);

    // The labels' values stand beside them.
    const found = async (name: string) => dialog.locator('.pdf-label', { has: page.getByRole('textbox', { name, exact: true }) })
      .locator('.pdf-label-value').textContent();
    expect(await found('Номер счёта')).toBe(march.account);
    expect(plainMoney((await found('Остаток на начало'))!)).toBe(march.opening);
    expect(plainMoney((await found('Остаток на конец'))!)).toBe(march.closing);
    expect(await dialog.locator('.mapping-level').textContent()).toBe('Сверено с итогами файла');
    const shown = await shownPreview(page);
    expect([shown.count, shown.from, shown.to]).toEqual([march.operations.length, march.from, march.to]);
    expect(shown.first).toEqual(march.operations.slice(0, shown.first.length).map((o) => [o.day, o.amount, o.description]));

    // With privacy on, no figure of the statement on the page, in the preview or in a name.
    await setPrivate(page, true);
    const figures = [march.account, '4081 7810', march.from.split('-').reverse().join('.'),
      ...march.operations.slice(0, 5).map((o) => o.amount.replace('.', ',').replace('-', ''))];
    const said = await dialog.evaluate((d) => {
      const names = [...d.querySelectorAll('*')].flatMap((e) =>
        ['aria-label', 'aria-valuetext', 'title'].map((a) => e.getAttribute(a) ?? ''));
      const options = [...d.querySelectorAll('option')].map((o) => o.text);
      const texts = [...d.querySelectorAll('.pdf-page, .mapping-preview, .pdf-label-value')].map((e) => (e as HTMLElement).innerText);
      return [...names, ...options, ...texts].join('\n');
    });
    for (const f of figures) expect(said, f).not.toContain(f);
    await setPrivate(page, false);

    // axe in both themes, privacy off and on, at both sizes; the keyboard's walk; pictures.
    const opened = dialogsOpened();
    // From the dialog's top: a text scrolled half out of sight has no colour to measure.
    const toTop = () => dialog.evaluate((e) => e.querySelector('.dialog-wide')?.scrollTo(0, 0) ?? e.closest('.dialog-wide')?.scrollTo(0, 0));
    await toTop();
    const scanned = [...(await scanDialog(w, opened, 'statements/PdfMapping.tsx', 'Разметка PDF', 'разметка PDF, 1280×800')).found];
    await page.mouse.move(1270, 790);
    await saveScreenshots(page, 'pdf-layout-1280', { grow: false });
    await page.setViewportSize({ width: 1000, height: 700 });
    const box = (await page.locator('.dialog-wide').boundingBox())!;
    expect([box.x >= 0, box.x + box.width <= 1000, box.y + box.height <= 700]).toEqual([true, true, true]);
    await toTop();
    scanned.push(...(await scanDialog(w, opened, 'statements/PdfMapping.tsx', 'Разметка PDF', 'разметка PDF, 1000×700')).found);
    await saveScreenshots(page, 'pdf-layout-1000', { grow: false });
    await page.setViewportSize({ width: 1280, height: 800 });
    expect(scanned).toEqual([]);
    expect(Object.keys(opened.files())).toEqual(Object.keys(opened.expected('pdf')));

    const walk = await walkByKeyboard(page, 'разметка PDF');
    expect(walk.problems).toEqual([]);
    expect(walk.stops.filter((s) => /«граница \d+»/u.test(s.label)).length).toBe(4);

    const save = dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' });
    await save.focus();
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    await adoptAsNew(page, 'Северный');

    const stored = await accountNamed(w.backend, 'Северный');
    expect(stored.bank_name).toBe('Банк Северный');
    const operations = await operationsOf(w.backend, stored.id);
    expect(operations.length).toBe(shown.count);
    expect(operations.slice(0, shown.first.length)).toEqual(shown.first);
    const [statement] = await statementsOf(w.backend, stored.id);
    expect([statement!.from, statement!.to, statement!.level]).toEqual([shown.from, shown.to, 'printed']);
    expect([statement!.opening, statement!.closing]).toEqual([march.opening, march.closing]);

    // The next month of the layout: no screen.
    const next = new Date(`${march.to}T00:00:00Z`);
    next.setUTCDate(next.getUTCDate() + 1);
    const april = await profiledPdf('head_totals', { seed: 2, firstDay: next.toISOString().slice(0, 10) });
    await chooseFiles(w, [pdfFile('северный-апрель.pdf', april)]);
    const row = page.locator('.reply-row', { has: page.locator('.reply-file', { hasText: 'северный-апрель.pdf' }) });
    await row.waitFor();
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(await row.locator('.reply-text').textContent()).toBe(`+${april.operations.length} операций`);
    expect((await operationsOf(w.backend, stored.id)).length).toBe(march.operations.length + april.operations.length);

    // Changed later from Справочник: the screen opens on the layout's last statement, its
    // header and edges where they were saved; closed, the focus is back on «Изменить».
    const layouts = (await w.backend.invoke('file_profiles', {})) as { ok: Array<{ name: string; bands: number[] }> };
    const savedLayout = layouts.ok.find((l) => l.name === 'Северный, счёт')!;
    await w.page.locator('.sidebar').getByRole('button', { name: 'Справочник', exact: true }).click();
    await page.getByRole('tab', { name: /^Разметки файлов/u }).click();
    const change = page.getByRole('group', { name: /^Северный, счёт, /u }).getByRole('button', { name: 'Изменить' });
    await change.focus();
    await page.keyboard.press('Enter');
    await dialog.waitFor();
    await previewSettled(w);
    expect(await dialog.getByRole('textbox', { name: 'Название разметки', exact: true }).inputValue()).toBe('Северный, счёт');
    expect(await dialog.locator('.pdf-line-header').count()).toBe(2);
    expect(await dialog.locator('.pdf-line-header').first().textContent()).toBe('Дата Описание Сумма');
    const edges = await dialog.getByRole('slider').evaluateAll((all) => all.map((e) => Number(e.getAttribute('aria-valuenow'))));
    expect(edges).toEqual(savedLayout.bands);
    expect(await dialog.locator('.mapping-level').textContent()).toBe('Сверено с итогами файла');
    const again = await shownPreview(page);
    expect([again.count, again.from, again.to]).toEqual([april.operations.length, april.from, april.to]);
    await toTop();
    expect(await scan(page, 'разметка PDF из справочника')).toEqual([]);
    await page.mouse.move(1270, 790);
    await saveScreenshots(page, 'pdf-layout-from-directory', { grow: false });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await focusIsOn(page, 'Изменить');
    // Saved there: the layout of that name replaced, its statement not stored twice.
    await page.keyboard.press('Enter');
    await dialog.waitFor();
    await previewSettled(w);
    await dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' }).click();
    await dialog.waitFor({ state: 'detached' });
    const after = (await w.backend.invoke('file_profiles', {})) as { ok: Array<{ name: string; bands: number[] }> };
    expect(after.ok.map((l) => [l.name, l.bands])).toEqual(layouts.ok.map((l) => [l.name, l.bands]));
    expect((await operationsOf(w.backend, stored.id)).length).toBe(march.operations.length + april.operations.length);
  });

  it('shows both figures of a tampered copy, keeps the save off, stores nothing and gives the focus back', async () => {
    const tampered = await profiledPdf('head_totals', { tampered: 3 });
    const w = await openStatements(await world.copy());
    const page = w.page;
    await chooseFiles(w, [pdfFile('северный-подделка.pdf', tampered)]);
    await markHeadTotals(w);
    const dialog = layoutDialog(page);
    const problems = await dialog.locator('.mapping-problem').allTextContents();
    expect(problems.length).toBe(1);
    expect(problems[0]).toMatch(/^не сходится: .*\d+\.\d{2}.*\d+\.\d{2}/u);
    expect(await dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' }).isDisabled()).toBe(true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    // Back on the page: the chooser is off while its batch runs, so the page's heading has it.
    await focusIsOn(page, 'Выписки');
    await page.locator('.reply-text', { hasText: 'разметка не сохранена' }).waitFor();
    expect(w.backend.calls.filter((c) => ['file_profile_save'].includes(c.name))).toEqual([]);
  });

  it('reaches the balance level for a layout with a balance column', async () => {
    const card = await profiledPdf('balance_column');
    const w = await openStatements(await world.copy());
    const page = w.page;
    await chooseFiles(w, [pdfFile('восточный.pdf', card)]);
    const dialog = layoutDialog(page);
    await dialog.waitFor();
    await previewSettled(w);
    expect(await dialog.locator('.pdf-line-header').first().textContent()).toBe('Дата и время Операция Сумма Остаток');
    // An edge dragged by its handle follows the pointer, in the page's points.
    const handle = dialog.getByRole('slider', { name: 'граница 3', exact: true });
    const from = Number(await handle.getAttribute('aria-valuenow'));
    const at = (await handle.boundingBox())!;
    const pageBox = (await dialog.locator('.pdf-page').boundingBox())!;
    const perPoint = pageBox.width / Number(await handle.getAttribute('aria-valuemax'));
    await page.mouse.move(at.x + at.width / 2, at.y + at.height / 2);
    await page.mouse.down();
    await page.mouse.move(at.x + at.width / 2 - 20 * perPoint, at.y + at.height / 2, { steps: 4 });
    await page.mouse.up();
    expect(Math.abs(Number(await handle.getAttribute('aria-valuenow')) - (from - 20))).toBeLessThan(1.5);
    await edgesTo(page, [30, 120, 360, 460, 565]);
    await selectByKeyboard(page, roleSelect(page, 'Столбец 2 · Операция'), 'Описание');
    expect(await roleSelect(page, 'Столбец 4 · Остаток').inputValue()).toBe('balance');
    await dialog.getByRole('button', { name: 'Пропускать строки: выбрать слово на странице' }).click();
    await dialog.locator('.pdf-word').filter({ hasText: /^странице$/u }).first().click();
    await typeInto(page, 'Номер счёта (в файле его нет)', card.account);
    await typeInto(page, 'Как называется банк', 'Банк Восточный');
    await typeInto(page, 'Название разметки', 'Восточный, карта');
    await previewSettled(w);
    expect(await dialog.locator('.mapping-level').textContent()).toBe('Сверено по остатку в строках');
    const shown = await shownPreview(page);
    expect(shown.count).toBe(card.operations.length);
    await dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' }).click();
    await dialog.waitFor({ state: 'detached' });
    await adoptAsNew(page, 'Восточный');
    const stored = await accountNamed(w.backend, 'Восточный');
    const [statement] = await statementsOf(w.backend, stored.id);
    expect(statement!.level).toBe('balance');
    expect((await operationsOf(w.backend, stored.id)).map(([day, amount]) => [day, amount]))
      .toEqual(card.operations.map((o) => [o.day, o.amount]));
  });
});
