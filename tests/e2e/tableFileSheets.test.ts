// A spreadsheet and an OFX file dropped on the small world: the spreadsheet mapped on
// «Разметка файла» with its sheet chosen and checked by its balance column, the OFX file
// loaded with no screen.
import { describe, expect, it } from 'vitest';
import { ofxStatement, xlsxBook } from './bankFiles';
import { saveScreenshots, sharedWorld } from './screens';
import {
  accountNamed, adoptAsNew, chooseFiles, mappingDialog, openStatements, operationsOf, previewSettled, replyTexts,
  statementsOf, typeInto,
} from './tableFiles';

const world = sharedWorld('small');

// Newest row first, the balance after each row: 01.04 +1 500 → 2 500, 03.04 −500,50 →
// 1 999,50, 05.04 −300 → 1 699,50.
const book = xlsxBook([
  { name: 'Пояснения', rows: [['Выписка по счёту']] },
  {
    name: 'Выписка',
    rows: [
      ['Дата', 'Сумма', 'Описание', 'Остаток'],
      ['05.04.2025', -300, 'Аптека', 1699.5],
      ['03.04.2025', -500.5, 'Кафе «Ромашка»', 1999.5],
      ['01.04.2025', 1500, 'Пополнение', 2500],
    ],
  },
]);

describe('a spreadsheet', () => {
  it('is read from the sheet chosen and checked by its balance column', async () => {
    const w = await openStatements(await world.copy());
    await chooseFiles(w, [{ name: 'выписка.xlsx', mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer: book }]);
    const dialog = mappingDialog(w.page);
    await dialog.waitFor();
    await previewSettled(w);
    const sheet = dialog.getByRole('combobox', { name: 'Лист' });
    expect(await sheet.evaluate((s: HTMLSelectElement) => [...s.options].map((o) => o.text))).toEqual(['Пояснения', 'Выписка']);
    expect(await dialog.getByRole('combobox', { name: 'Кодировка' }).count()).toBe(0);
    // The book opens on the sheet that holds the table, not on the notes before it.
    expect(await sheet.inputValue()).toBe('Выписка');
    expect(await dialog.getByRole('combobox', { name: 'Роль: Столбец 1 · Дата' }).inputValue()).toBe('date');
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'mapping-workbook-sheet', { grow: false });
    expect(await dialog.getByRole('combobox', { name: 'Роль: Столбец 4 · Остаток' }).inputValue()).toBe('balance');
    await typeInto(w.page, 'Номер счёта (в файле его нет)', '40817810600000044444');
    await typeInto(w.page, 'Как называется банк', 'Банк таблиц');
    await typeInto(w.page, 'Название разметки', 'Банк таблиц, счёт');
    await previewSettled(w);
    expect(await dialog.locator('.mapping-level').textContent()).toBe('Сверено по остатку в строках');
    await dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' }).click();
    await dialog.waitFor({ state: 'detached' });
    await adoptAsNew(w.page, 'Счёт из таблицы');

    const account = await accountNamed(w.backend, 'Счёт из таблицы');
    expect(await operationsOf(w.backend, account.id)).toEqual([
      ['2025-04-01', '1500.00', 'Пополнение'], ['2025-04-03', '-500.50', 'Кафе «Ромашка»'], ['2025-04-05', '-300.00', 'Аптека']]);
    expect((await statementsOf(w.backend, account.id)).map((s) => [s.level, s.opening, s.closing])).toEqual([
      ['balance', '1000.00', '1699.50']]);
    const saved = w.backend.calls.find((c) => c.name === 'file_profile_save')!.args as { profile: Record<string, unknown> };
    expect([saved.profile.format, saved.profile.sheet, saved.profile.encoding, saved.profile.delimiter]).toEqual(['xlsx', 'Выписка', null, null]);
  });
});

describe('an OFX file', () => {
  it('loads with no screen', async () => {
    const w = await openStatements(await world.copy());
    const ofx = ofxStatement({
      account: '40817810700000055555', start: '20250401', end: '20250430', closing: '2500.00',
      operations: [
        { posted: '20250405120000', amount: '-1500.00', fitid: 'A1', name: 'Кофейня «Зерно»' },
        { posted: '20250410', amount: '4000.00', fitid: 'A2', name: 'Зарплата' },
      ],
    });
    await chooseFiles(w, [{ name: 'апрель.ofx', mimeType: 'application/x-ofx', buffer: ofx }]);
    await adoptAsNew(w.page, 'Счёт из OFX');
    expect(await mappingDialog(w.page).count()).toBe(0);
    const account = await accountNamed(w.backend, 'Счёт из OFX');
    expect(await operationsOf(w.backend, account.id)).toEqual([
      ['2025-04-05', '-1500.00', 'Кофейня «Зерно»'], ['2025-04-10', '4000.00', 'Зарплата']]);
    expect((await replyTexts(w.page))[0]).toMatch(/^\+2 операции/u);
    expect(w.backend.calls.filter((c) => c.name === 'file_profile_save')).toEqual([]);

    // Nothing checks the first month yet: the closing it printed stands on the account,
    // marked, and the mark in «Последние загрузки» is whole.
    const badge = w.page.locator('.recent-card .recent-badge').first();
    expect(await badge.textContent()).toBe('не сверено');
    expect(await badge.evaluate((cell) => {
      const mark = cell.firstElementChild!.getBoundingClientRect();
      const box = cell.getBoundingClientRect();
      return mark.right <= box.right + 0.5 && cell.scrollWidth <= cell.clientWidth;
    })).toBe(true);
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'statements-unchecked-badge');
    await w.page.locator('.recent-account-button', { hasText: 'Счёт из OFX' }).first().click();
    await expect.poll(() => w.page.locator('.account-balance-printed').textContent()).toBe('остаток по выписке 2\u00a0500,00\u00a0₽ · не сверен');
    expect(await w.page.locator('.account-warning-bar').count()).toBe(0);
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'account-printed-closing');
  });
});
