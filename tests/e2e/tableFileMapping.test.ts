// A VTB-like CSV on the small world: mapped once on «Разметка файла» by the keyboard,
// checked with its printed totals, storing what its preview showed; the next such file
// loaded with no screen; a tampered copy shown with both figures and not loaded.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { vtbCsv, vtbPending, type BankRow } from './bankFiles';
import { saveScreenshots, sharedWorld, type WorldPage } from './screens';
import {
  accountNamed, adoptAsNew, chooseFiles, csvFile, mappingDialog, openStatements, operationsOf, previewSettled,
  replyTexts, roleByKeyboard, statementsOf, typeInto,
} from './tableFiles';

const world = sharedWorld('small');

const april: BankRow[] = [
  { at: '01.04.2025 10:15', kopecks: -150_050, description: 'Кофейня' },
  { at: '03.04.2025 09:00', kopecks: 1_000_000, description: 'Зарплата' },
  { at: '04.04.2025 19:40', kopecks: -30_000, description: 'Такси' },
  { at: '05.04.2025 18:30', kopecks: -25_000, description: 'Аптека', status: vtbPending },
];
const may: BankRow[] = [
  { at: '02.05.2025 12:00', kopecks: -99_900, description: 'Продукты' },
  { at: '03.05.2025 08:10', kopecks: -12_000, description: 'Метро' },
];
const opening = 5_000_000;
const aprilClosing = opening + 1_000_000 - 150_050 - 30_000;
const account = '40817810900000007777';

// «−1 500,50 ₽» as the commands write it: «-1500.50».
const plainMoney = (text: string) => text.replace(/[\s\u00a0\u202f₽+]/gu, '').replace('−', '-').replace(',', '.');
const isoDay = (dotted: string) => dotted.split('.').reverse().join('-');

// The mapping as a VTB user makes it: the two columns no guess took, by the keyboard; the
// account's number; the pending status held apart.
async function mapVtb(w: WorldPage): Promise<void> {
  const dialog = mappingDialog(w.page);
  await dialog.waitFor();
  await previewSettled(w);
  // Read as windows-1251: the Russian header stands as printed.
  expect(await dialog.getByRole('combobox', { name: 'Кодировка' }).inputValue()).toBe('windows-1251');
  await roleByKeyboard(w.page, 'Столбец 2 · Проведено', 'Дата проводки');
  await roleByKeyboard(w.page, 'Столбец 4 · Детали', 'Описание');
  // The arrows passed «Сумма» and «Статус»: their columns keep them.
  const role = (column: string) => dialog.getByRole('combobox', { name: `Роль: ${column}` }).inputValue();
  expect([await role('Столбец 3 · Сумма операции'), await role('Столбец 5 · Статус')]).toEqual(['amount', 'status']);
  await typeInto(w.page, 'Номер счёта (в файле его нет)', account);
  await dialog.getByRole('group', { name: 'Статусы «в обработке» — не проводить' }).getByRole('checkbox', { name: vtbPending }).check();
  await previewSettled(w);
}

interface Shown { count: string; from: string; to: string; first: Array<[string, string, string]> }

async function shownPreview(page: Page): Promise<Shown> {
  const dialog = mappingDialog(page);
  const summary = (await dialog.locator('.mapping-summary').textContent())!;
  const m = /^(\d+) операц\S* · период (\S+) — (\S+)/u.exec(summary);
  expect(m, summary).not.toBeNull();
  const first = await dialog.locator('.mapping-first tbody tr').evaluateAll((rows) =>
    rows.map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent ?? '')));
  return {
    count: m![1]!, from: isoDay(m![2]!), to: isoDay(m![3]!),
    first: first.map(([day, amount, text]) => [isoDay(day!), plainMoney(amount!), text!]),
  };
}

describe('a VTB-like CSV', () => {
  it('is mapped once by the keyboard, stores what its preview showed, and loads the next file with no screen', async () => {
    const w = await openStatements(await world.copy());
    await chooseFiles(w, [csvFile('vtb-апрель.csv', vtbCsv(april, opening))]);
    await mapVtb(w);
    const dialog = mappingDialog(w.page);
    await typeInto(w.page, 'Как называется банк', 'ВТБ');
    await typeInto(w.page, 'Название разметки', 'ВТБ, карта');
    await previewSettled(w);

    expect(await dialog.locator('.mapping-level').textContent()).toBe('Сверено с итогами файла');
    expect(await dialog.locator('.mapping-summary').textContent()).toContain('в обработке 1 (не проводятся)');
    const shown = await shownPreview(w.page);
    expect(shown.count).toBe('3');
    expect(shown.first).toEqual([
      ['2025-04-01', '-1500.50', 'Кофейня'], ['2025-04-03', '10000.00', 'Зарплата'], ['2025-04-04', '-300.00', 'Такси']]);

    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'table-file-mapping-1280', { grow: false });
    await w.page.setViewportSize({ width: 1000, height: 700 });
    // Nothing sticks out of the window at its smallest: the dialog scrolls inside.
    const box = (await w.page.locator('.dialog-wide').boundingBox())!;
    expect([box.x >= 0, box.x + box.width <= 1000, box.y + box.height <= 700]).toEqual([true, true, true]);
    await saveScreenshots(w.page, 'table-file-mapping-1000', { grow: false });
    await w.page.setViewportSize({ width: 1280, height: 800 });

    const save = dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' });
    await save.focus();
    await w.page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    await adoptAsNew(w.page, 'ВТБ карта');

    // What was stored is what the preview showed: its count, period and operations.
    const stored = await accountNamed(w.backend, 'ВТБ карта');
    expect(stored.bank_name).toBe('ВТБ');
    expect(await operationsOf(w.backend, stored.id)).toEqual(shown.first);
    const [statement] = await statementsOf(w.backend, stored.id);
    expect([statement!.from, statement!.to, statement!.level]).toEqual([shown.from, shown.to, 'printed']);
    expect([statement!.opening, statement!.closing]).toEqual(['50000.00', '58199.50']);

    // The next file of the layout: no screen, the saved mapping named.
    await chooseFiles(w, [csvFile('vtb-май.csv', vtbCsv(may, aprilClosing))]);
    await w.page.locator('.reply-text', { hasText: 'разметка сохранена' }).waitFor();
    expect(await w.page.getByRole('dialog').count()).toBe(0);
    expect((await replyTexts(w.page))[0]).toMatch(/^ВТБ \(разметка сохранена\): \+2 операции/u);
    expect((await operationsOf(w.backend, stored.id)).slice(3)).toEqual([
      ['2025-05-02', '-999.00', 'Продукты'], ['2025-05-03', '-120.00', 'Метро']]);

    // Справочник lists the mapping.
    await w.page.locator('.sidebar').getByRole('button', { name: 'Справочник', exact: true }).click();
    await w.page.getByRole('tab', { name: /^Разметки файлов/u }).click();
    await w.page.getByRole('group', { name: /^ВТБ, карта/u }).waitFor();
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'table-file-directory-mappings');
  });

  it('sends the file once for five changes of the mapping in a row, and its key afterwards', async () => {
    const w = await openStatements(await world.copy());
    await chooseFiles(w, [csvFile('vtb-апрель.csv', vtbCsv(april, opening))]);
    await mapVtb(w);
    // Five changes in a row, each read by the program before the next.
    for (const label of ['Контрагент', 'Описание', 'Контрагент', 'Описание', 'Контрагент']) {
      await roleByKeyboard(w.page, 'Столбец 4 · Детали', label);
      await previewSettled(w);
    }
    const sent = () => w.backend.calls.filter((c) => ['file_preview', 'import_pdf'].includes(c.name))
      .map((c) => ({ name: c.name, args: c.args as Record<string, unknown> }));
    const previews = sent().filter((c) => c.name === 'file_preview');
    expect(previews.length).toBeGreaterThanOrEqual(6);
    expect(previews.filter((c) => 'data' in c.args)).toHaveLength(1);
    const key = previews[0]!.args.data ? previews[1]!.args.file : undefined;
    expect(typeof key).toBe('string');
    expect(previews.slice(1).every((c) => c.args.file === key && !('data' in c.args))).toBe(true);

    // The import names the file by its key too: its bytes went once in all.
    await roleByKeyboard(w.page, 'Столбец 4 · Детали', 'Описание');
    await typeInto(w.page, 'Как называется банк', 'ВТБ');
    await typeInto(w.page, 'Название разметки', 'ВТБ, карта');
    await previewSettled(w);
    await mappingDialog(w.page).getByRole('button', { name: 'Сохранить разметку и загрузить' }).click();
    await mappingDialog(w.page).waitFor({ state: 'detached' });
    await adoptAsNew(w.page, 'ВТБ карта');
    expect(await operationsOf(w.backend, (await accountNamed(w.backend, 'ВТБ карта')).id)).toHaveLength(3);
    const imports = sent().filter((c) => c.name === 'import_pdf');
    expect(imports[0]!.args).toMatchObject({ name: 'vtb-апрель.csv', file: key });
    expect(sent().filter((c) => 'data' in c.args)).toHaveLength(1);
  });

  it('shows both figures of a tampered copy, keeps the save off and loads nothing', async () => {
    const w = await openStatements(await world.copy());
    await chooseFiles(w, [csvFile('vtb-подделка.csv', vtbCsv(april, opening, 100))]);
    await mapVtb(w);
    const dialog = mappingDialog(w.page);
    await typeInto(w.page, 'Как называется банк', 'ВТБ');
    await typeInto(w.page, 'Название разметки', 'ВТБ, карта');
    await previewSettled(w);
    expect(await dialog.locator('.mapping-problem').allTextContents()).toEqual([
      'не сходится: поступления по операциям 10000.00, в файле 10001.00']);
    expect(await dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' }).isDisabled()).toBe(true);
    // Left: nothing saved, nothing loaded.
    await dialog.getByRole('button', { name: 'Отмена' }).click();
    await w.page.locator('.reply-text', { hasText: 'разметка не сохранена' }).waitFor();
    expect(w.backend.calls.filter((c) => ['file_profile_save', 'import_pdf'].includes(c.name))).toEqual([]);
  });
});
