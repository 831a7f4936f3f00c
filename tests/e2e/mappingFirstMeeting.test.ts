// «Разметка файла» as a new user meets it on the small world: declined rows left out with
// no tick, no figure said under privacy, the right guesses for Alfa's split file and for a
// VTB file with a purchase abroad, the words that name what the program takes, and a
// layout given to another data folder as a file.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Backend, Reply } from './backend';
import { tbankCsv, vtbCsv, windows1251, type BankRow } from './bankFiles';
import { freshFolder, openWorld, saveScreenshots, settled, sharedWorld, type WorldPage } from './screens';
import {
  accountNamed, adoptAsNew, chooseFiles, csvFile, mappingDialog, openStatements, operationsOf, previewSettled, replyTexts,
  typeInto,
} from './tableFiles';

const world = sharedWorld('small');

const declined: BankRow[] = [
  { at: '01.04.2025 10:15', kopecks: -35_000, description: 'Кофейня' },
  { at: '02.04.2025 12:00', kopecks: -99_000, description: 'Магазин', status: 'FAILED' },
  { at: '03.04.2025 09:00', kopecks: 1_000_000, description: 'Зарплата' },
  { at: '04.04.2025 19:40', kopecks: -12_000, description: 'Такси' },
  { at: '05.04.2025 08:30', kopecks: -4_700, description: 'Метро', status: 'FAILED' },
];

const statusGroup = (page: Page, legend: string) => mappingDialog(page).getByRole('group', { name: legend });

async function nameTheLayout(w: WorldPage, bank: string, name: string, account?: string): Promise<void> {
  if (account !== undefined) await typeInto(w.page, 'Номер счёта (в файле его нет)', account);
  await typeInto(w.page, 'Как называется банк', bank);
  await typeInto(w.page, 'Название разметки', name);
  await previewSettled(w);
}

async function saveAndLoad(w: WorldPage, account: string): Promise<void> {
  const dialog = mappingDialog(w.page);
  await dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' }).click();
  await dialog.waitFor({ state: 'detached' });
  await adoptAsNew(w.page, account);
}

describe('statuses', () => {
  it('leaves a T-Bank file\'s FAILED rows out of the preview and the books with no tick', async () => {
    const w = await openStatements(await world.copy());
    await chooseFiles(w, [csvFile('tbank.csv', tbankCsv(declined))]);
    const dialog = mappingDialog(w.page);
    await dialog.waitFor();
    await previewSettled(w);
    // Ticked when the screen opens; the pending choice holds nothing.
    const skip = statusGroup(w.page, 'Статусы, которые пропустить');
    expect(await skip.getByRole('checkbox', { name: 'FAILED' }).isChecked()).toBe(true);
    expect(await skip.getByRole('checkbox', { name: 'OK' }).isChecked()).toBe(false);
    // No account number in the file: asked for beside what would load, which already shows;
    // no row is marked for it.
    const preview = dialog.getByRole('region', { name: 'Что загрузится' });
    expect(await preview.locator('.mapping-summary').textContent()).toMatch(/^3 операции · период 01\.04\.2025 — 0[45]\.04\.2025 · пропущено 2$/u);
    expect(await dialog.locator('.mapping-account').getByRole('textbox', { name: 'Номер счёта (в файле его нет)' }).count()).toBe(1);
    expect(await dialog.locator('.mapping-row-problem, .mapping-row-mark').count()).toBe(0);
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'mapping-statuses-number', { grow: false });

    await nameTheLayout(w, 'Т-Банк', 'Т-Банк, карта', '40817810000000008888');
    expect(await preview.locator('.mapping-summary').textContent()).toMatch(/^3 операции .* пропущено 2$/u);
    await saveAndLoad(w, 'Карта Т-Банка');
    const account = await accountNamed(w.backend, 'Карта Т-Банка');
    expect(await operationsOf(w.backend, account.id)).toEqual([
      ['2025-04-01', '-350.00', 'Кофейня'], ['2025-04-03', '10000.00', 'Зарплата'], ['2025-04-04', '-120.00', 'Такси']]);
  });
});

// Every text the open screen says rather than shows, and its accessible tree.
async function saidTexts(page: Page): Promise<string[]> {
  const dialog = mappingDialog(page);
  const attributes = await dialog.evaluate((d) => [
    ...[...d.querySelectorAll('[title]')].map((e) => e.getAttribute('title') ?? ''),
    ...[...d.querySelectorAll('[aria-label]')].map((e) => e.getAttribute('aria-label') ?? ''),
    ...[...d.querySelectorAll('option')].map((o) => o.text),
  ]);
  return [...attributes, await dialog.ariaSnapshot()];
}

describe('privacy', () => {
  it('says no amount of the file in a title, an accessible name or an option of the open screen', async () => {
    const w = await openStatements(await world.copy());
    await w.page.getByRole('button', { name: 'Скрыть цифры' }).click();
    await expect.poll(() => w.page.evaluate(() => document.documentElement.hasAttribute('data-private'))).toBe(true);
    await chooseFiles(w, [csvFile('vtb.csv', vtbCsv([...declined.slice(0, 1), ...declined.slice(2, 4)], 5_000_000))]);
    await mappingDialog(w.page).waitFor();
    await previewSettled(w);
    await w.page.mouse.move(1270, 790);
    const said = await saidTexts(w.page);
    const amounts = ['350,00', '10 000,00', '120,00', '59 530,00', '10000', '5953'];
    for (const amount of amounts) expect(said.filter((t) => t.includes(amount)), amount).toEqual([]);
    expect(said.join('\n')).toMatch(/Кофейня|скрыто/u);
    await saveScreenshots(w.page, 'mapping-private', { grow: false });
  });
});

describe('guesses', () => {
  const role = (page: Page, column: string) => mappingDialog(page).getByRole('combobox', { name: `Роль: ${column}` }).inputValue();

  it('read Alfa\'s split file by its income and spending, not by the account\'s type', async () => {
    const account = '40817810500000066666';
    const lines = [
      'Тип счёта;Номер счета;Валюта;Дата операции;Референс проводки;Описание операции;Приход;Расход',
      `Текущий счёт;${account};RUR;01.04.2025;C0104;Кофейня;0;350,00`,
      `Текущий счёт;${account};RUR;03.04.2025;C0304;Зарплата;10 000,00;0`,
      `Текущий счёт;${account};RUR;04.04.2025;C0404;Такси;0;120,00`,
    ];
    const w = await openStatements(await world.copy());
    await chooseFiles(w, [csvFile('alfa.csv', windows1251(`${lines.join('\r\n')}\r\n`))]);
    const dialog = mappingDialog(w.page);
    await dialog.waitFor();
    await previewSettled(w);
    expect([
      await role(w.page, 'Столбец 1 · Тип счёта'), await role(w.page, 'Столбец 2 · Номер счета'),
      await role(w.page, 'Столбец 7 · Приход'), await role(w.page, 'Столбец 8 · Расход'),
    ]).toEqual(['none', 'account', 'credit', 'debit']);
    // Nobody is asked which «Текущий счёт» means money out.
    expect(await dialog.getByRole('group', { name: /означающие списание/u }).count()).toBe(0);
    await nameTheLayout(w, 'Альфа-Банк', 'Альфа, счёт');
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'mapping-alfa-split', { grow: false });
    await saveAndLoad(w, 'Счёт в Альфе');
    const stored = await accountNamed(w.backend, 'Счёт в Альфе');
    expect(await operationsOf(w.backend, stored.id)).toEqual([
      ['2025-04-01', '-350.00', 'Кофейня'], ['2025-04-03', '10000.00', 'Зарплата'], ['2025-04-04', '-120.00', 'Такси']]);
  });

  it('take a VTB file\'s sum in the account\'s currency for a purchase abroad', async () => {
    const lines = [
      'Дата операции;Сумма операции;Валюта операции;Сумма в валюте счета;Валюта счета;Описание',
      '02.04.2025;-25,00;EUR;-2 300,00;RUB;Магазин в Берлине',
      '03.04.2025;-1 500,50;RUB;-1 500,50;RUB;Кофейня',
    ];
    const w = await openStatements(await world.copy());
    await chooseFiles(w, [csvFile('vtb-валюта.csv', windows1251(`${lines.join('\r\n')}\r\n`))]);
    const dialog = mappingDialog(w.page);
    await dialog.waitFor();
    await previewSettled(w);
    expect([
      await role(w.page, 'Столбец 2 · Сумма операции'), await role(w.page, 'Столбец 3 · Валюта операции'),
      await role(w.page, 'Столбец 4 · Сумма в валюте счета'), await role(w.page, 'Столбец 5 · Валюта счета'),
    ]).toEqual(['op_amount', 'op_currency', 'amount', 'currency']);
    const first = await dialog.locator('.mapping-first tbody tr').first().locator('td').allTextContents();
    expect(first.slice(1)).toEqual(['−2\u00a0300,00\u00a0₽', 'Магазин в Берлине']);
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'mapping-vtb-abroad', { grow: false });
  });
});

const takes = 'PDF девяти банков; CSV, XLSX, OFX и 1С любого банка';

describe('words', () => {
  it('name on the first start and on Выписки what the program takes, and what it does with a file it cannot check', async () => {
    const w = await openWorld(await freshFolder());
    await w.page.locator('.owner-form').waitFor();
    await settled(w.backend);
    expect(await w.page.locator('.first-start-divider').textContent()).toBe(`или выписки: ${takes}`);
    const hint = await w.page.locator('.dropzone-hint').textContent();
    expect(hint).toContain(takes);
    expect(hint).toContain('не сверено — отмечено');
    await w.page.locator('.first-start-divider').scrollIntoViewIfNeeded();
    await w.page.mouse.move(1270, 790);
    await saveScreenshots(w.page, 'words-first-start');

    const s = await openStatements(await world.copy());
    expect(await s.page.locator('.dropzone-hint').textContent()).toBe(hint);
    // The sidebar's hint of Выписки, opened by the keyboard.
    await s.page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).focus();
    await s.page.keyboard.press('Shift+Tab');
    await s.page.keyboard.press('Tab');
    const tip = s.page.getByRole('tooltip');
    await tip.waitFor();
    expect(await tip.locator('.tip-text').textContent()).toContain(takes);
    await saveScreenshots(s.page, 'words-statements', { grow: false });
  });
});

// The stand's save dialog: each mapping file goes to `place`.
function savingTo(place: string) {
  return (stand: Backend): Backend => ({
    commands: stand.commands,
    calls: stand.calls,
    onEvent: (handler) => stand.onEvent(handler),
    close: () => stand.close(),
    invoke(cmd, args): Promise<Reply> {
      return stand.invoke(cmd, cmd === 'file_profile_export' ? { ...(args as object), path: place } : args);
    },
  });
}

async function openMappings(w: WorldPage): Promise<void> {
  await w.page.locator('.sidebar').getByRole('button', { name: 'Справочник', exact: true }).click();
  await w.page.getByRole('tab', { name: /^Разметки файлов/u }).click();
}

describe('a layout as a file', () => {
  it('is saved from one data folder and loaded into an empty one, which then loads the layout\'s files with no screen', async () => {
    const april: BankRow[] = [
      { at: '01.04.2025 10:15', kopecks: -150_050, description: 'Кофейня' },
      { at: '03.04.2025 09:00', kopecks: 1_000_000, description: 'Зарплата' },
    ];
    // Mapped once on the screen in the first folder.
    const out = path.join(await freshFolder(), 'ВТБ, карта.json');
    const a = await openWorld(await world.copy(), { through: savingTo(out) });
    await a.page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).click();
    await chooseFiles(a, [csvFile('vtb-апрель.csv', vtbCsv(april, 5_000_000))]);
    await mappingDialog(a.page).waitFor();
    await previewSettled(a);
    await mappingDialog(a.page).getByRole('combobox', { name: 'Роль: Столбец 4 · Детали' }).selectOption('description');
    await nameTheLayout(a, 'ВТБ', 'ВТБ, карта', '40817810900000007777');
    await saveAndLoad(a, 'ВТБ карта');

    await openMappings(a);
    await a.page.getByRole('button', { name: 'Сохранить разметку ВТБ, карта в файл' }).click();
    await a.page.getByRole('status').filter({ hasText: 'Разметка «ВТБ, карта» сохранена в файл' }).waitFor();
    const text = await readFile(out, 'utf8');
    const file = JSON.parse(text) as { name: string; signature: unknown; account_number: string };
    expect([file.name, file.signature, file.account_number]).toEqual(['ВТБ, карта', null, '40817810900000007777']);
    // Loaded again where its name is taken: asked for another.
    const layout = { name: 'ВТБ, карта.json', mimeType: 'application/json', buffer: Buffer.from(text, 'utf8') };
    await a.page.locator('.directory-mapping-tools input[type="file"]').setInputFiles(layout);
    const rename = a.page.getByRole('form', { name: 'Новое название разметки' });
    await rename.waitFor();
    expect(await rename.getByRole('textbox').inputValue()).toBe('ВТБ, карта (2)');
    await a.page.mouse.move(1270, 790);
    await saveScreenshots(a.page, 'mapping-file-rename');
    await rename.getByRole('button', { name: 'Сохранить' }).click();
    await a.page.getByRole('group', { name: /^ВТБ, карта \(2\)/u }).waitFor();

    // An empty data folder takes the file, then the next statement of the layout with no screen.
    const b = await openWorld(await freshFolder());
    await b.page.locator('.owner-form').waitFor();
    await openMappings(b);
    await b.page.locator('.directory-mapping-tools input[type="file"]').setInputFiles(layout);
    await b.page.getByRole('group', { name: /^ВТБ, карта, ВТБ/u }).waitFor();
    await b.page.mouse.move(1270, 790);
    await saveScreenshots(b.page, 'mapping-file-loaded');
    const may: BankRow[] = [{ at: '02.05.2025 12:00', kopecks: -99_900, description: 'Продукты' }];
    await b.page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).click();
    await chooseFiles(b, [csvFile('vtb-май.csv', vtbCsv(may, 5_000_000 - 150_050 + 1_000_000))]);
    await adoptAsNew(b.page, 'ВТБ карта');
    expect(await mappingDialog(b.page).count()).toBe(0);
    expect((await replyTexts(b.page))[0]).toMatch(/^ВТБ \(разметка сохранена\): \+1 операция/u);
    const stored = await accountNamed(b.backend, 'ВТБ карта');
    expect(await operationsOf(b.backend, stored.id)).toEqual([['2025-05-02', '-999.00', 'Продукты']]);
  });
});
