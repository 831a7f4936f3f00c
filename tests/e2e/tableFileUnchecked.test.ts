// A T-Bank-like CSV, which prints no balances, on the small world: balances typed on
// «Разметка файла» check it; left empty, the statement is stored «не сверено», marked in
// Выписки, on the account's page and in the sidebar, counted in Полнота данных, and raised
// through «Ввести остатки». Two mappings of one layout: the choice between them.
import { describe, expect, it } from 'vitest';
import { tbankCsv, tbankHeader, type BankRow } from './bankFiles';
import { saveScreenshots, settled, sharedWorld, type WorldPage } from './screens';
import {
  accountNamed, adoptAsNew, chooseFiles, csvFile, mappingDialog, openStatements, previewSettled, replyTexts,
  statementsOf, typeInto,
} from './tableFiles';

const world = sharedWorld('small');

const rows: BankRow[] = [
  { at: '10.04.2025 12:00', kopecks: -50_000, description: 'Кафе' },
  { at: '12.04.2025 09:30', kopecks: 200_000, description: 'Перевод от Анны' },
  { at: '13.04.2025 10:00', kopecks: -10_000, description: 'Отказ', status: 'FAILED' },
];
const may: BankRow[] = [{ at: '02.05.2025 08:00', kopecks: -10_000, description: 'Метро' }];
const markName = 'не сверено: ввести остатки';

// The file mapped as a T-Bank user maps it, up to its balances.
async function mapTbank(w: WorldPage): Promise<void> {
  await chooseFiles(w, [csvFile('tbank.csv', tbankCsv(rows))]);
  const dialog = mappingDialog(w.page);
  await dialog.waitFor();
  await previewSettled(w);
  await typeInto(w.page, 'Номер счёта (в файле его нет)', '40817810500000005555');
  await typeInto(w.page, 'Как называется банк', 'Т-Банк CSV');
  await typeInto(w.page, 'Название разметки', 'Т-Банк, выгрузка');
  await dialog.getByRole('group', { name: 'Статусы, которые пропустить' }).getByRole('checkbox', { name: 'FAILED' }).check();
  await previewSettled(w);
  expect(await dialog.locator('.mapping-summary').textContent()).toBe('2 операции · период 10.04.2025 — 12.04.2025 · пропущено 1');
  expect(await dialog.locator('.mapping-level').textContent()).toContain('Остатки не указаны');
  expect(await dialog.locator('.mapping-level-note').textContent()).toBe('Нечем сверить — выписка будет помечена „не сверено“');
}

async function saveAndAdopt(w: WorldPage): Promise<{ id: string }> {
  const dialog = mappingDialog(w.page);
  await dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' }).click();
  await dialog.waitFor({ state: 'detached' });
  await adoptAsNew(w.page, 'Т-Банк выгрузка');
  await settled(w.backend);
  return accountNamed(w.backend, 'Т-Банк выгрузка');
}

describe('a T-Bank-like CSV with no balances', () => {
  it('is checked by the two balances typed from the bank\'s app', async () => {
    const w = await openStatements(await world.copy());
    await mapTbank(w);
    const dialog = mappingDialog(w.page);
    await typeInto(w.page, 'Остаток на начало периода', '1 000,00');
    await typeInto(w.page, 'Остаток на конец периода', '2500');
    expect(await dialog.locator('.mapping-level-note').textContent()).toBe('Остатки сверятся с операциями при загрузке');
    const account = await saveAndAdopt(w);
    expect((await statementsOf(w.backend, account.id)).map((s) => [s.level, s.opening, s.closing])).toEqual([
      ['typed', '1000.00', '2500.00']]);
    expect((await replyTexts(w.page))[0]).not.toContain('не сверено');
    expect(await w.page.getByRole('button', { name: markName }).count()).toBe(0);
  });

  it('left unchecked is marked wherever it counts until raised through «Ввести остатки»', async () => {
    const w = await openStatements(await world.copy());
    await mapTbank(w);
    const account = await saveAndAdopt(w);
    expect((await replyTexts(w.page))[0]).toBe('+2 операции, пропущено 1, не сверено');
    expect((await statementsOf(w.backend, account.id)).map((s) => s.level)).toEqual(['none']);

    // Выписки: the mark on the statement's line; the sidebar's account line.
    const recent = w.page.locator('.recent-row', { hasText: 'Т-Банк выгрузка' });
    await recent.getByRole('button', { name: markName }).waitFor();
    const sidebarLine = w.page.locator('.account-list .sidebar-item', { hasText: 'Т-Банк выгрузка' });
    await sidebarLine.locator('.sidebar-unchecked', { hasText: 'не сверено' }).waitFor();
    await w.page.mouse.move(1200, 10);
    await saveScreenshots(w.page, 'table-file-unchecked-statements');

    // The account's page: its statement.
    await recent.locator('.recent-account-button').click();
    await w.page.getByRole('tab', { name: /Выписки/u }).click();
    await w.page.locator('.account-table-check').getByRole('button', { name: markName }).waitFor();

    // Полнота данных: counted, and the count leads to Выписки.
    await w.page.locator('.sidebar').getByRole('button', { name: 'Полнота данных' }).click();
    const count = w.page.locator('.completeness-unchecked');
    await count.waitFor();
    expect(await count.textContent()).toBe('1');
    await count.click();
    await w.page.locator('.coverage-grid').waitFor();

    // Raised: a wrong pair is refused inside the dialog, the right one clears the mark.
    await recent.getByRole('button', { name: markName }).click();
    const check = w.page.getByRole('dialog', { name: 'Ввести остатки' });
    await check.getByRole('textbox', { name: 'Остаток на начало периода' }).fill('1000');
    await check.getByRole('textbox', { name: 'Остаток на конец периода' }).fill('2400');
    await check.getByRole('button', { name: 'Сверить' }).click();
    await check.getByText('не сходится').waitFor();
    await check.getByRole('textbox', { name: 'Остаток на конец периода' }).fill('2500');
    await check.getByRole('button', { name: 'Сверить' }).click();
    await check.waitFor({ state: 'detached' });
    await settled(w.backend);
    await expect.poll(() => w.page.getByRole('button', { name: markName }).count()).toBe(0);
    expect(await sidebarLine.locator('.sidebar-unchecked').count()).toBe(0);
    expect((await statementsOf(w.backend, account.id)).map((s) => [s.level, s.opening, s.closing])).toEqual([
      ['typed', '1000.00', '2500.00']]);

    // The next file of the layout, with nothing to check it by: the account's balance now
    // stands on it, and is marked on the account's page.
    await chooseFiles(w, [csvFile('tbank-май.csv', tbankCsv(may))]);
    await w.page.locator('.reply-text', { hasText: 'разметка сохранена' }).waitFor();
    expect((await replyTexts(w.page))[0]).toBe('Т-Банк CSV (разметка сохранена): +1 операция, не сверено');
    await recent.first().locator('.recent-account-button').click();
    await w.page.locator('.account-unchecked').waitFor();
    await sidebarLine.locator('.sidebar-unchecked', { hasText: 'не сверено' }).waitFor();
    await w.page.mouse.move(1200, 10);
    await saveScreenshots(w.page, 'table-file-unchecked-account');
  });
});

describe('two mappings of one layout', () => {
  it('asks which one, and loads by the one chosen', async () => {
    const w = await openStatements(await world.copy());
    const base = {
      bank: 'Т-Банк CSV', format: 'csv', header: tbankHeader, encoding: 'utf-8', delimiter: ';', header_row: 0,
      columns: { date: 0, status: 1, amount: 2, currency: 3, description: [4] },
      date_format: 'ДД.ММ.ГГГГ', decimal_mark: ',', amount_sign: 'as_is', outgoing: [], skip: ['FAILED'], pending: [],
      currency: null, totals: {},
    };
    for (const [name, number] of [['Т-Банк …1111', '40817810000000001111'], ['Т-Банк …2222', '40817810000000002222']]) {
      expect(await w.backend.invoke('file_profile_save', { profile: { ...base, name, account_number: number } })).not.toHaveProperty('err');
    }
    await chooseFiles(w, [csvFile('tbank-2.csv', tbankCsv(rows))]);
    const choice = w.page.getByRole('dialog', { name: 'Какая разметка?' });
    await choice.waitFor();
    expect(await choice.getByRole('radio').count()).toBe(2);
    await w.page.mouse.move(1200, 10);
    await saveScreenshots(w.page, 'table-file-choice');
    await choice.getByRole('radio', { name: /Т-Банк …2222/u }).check();
    await choice.getByRole('button', { name: 'Загрузить' }).click();
    await adoptAsNew(w.page, 'Вторая карта');
    await settled(w.backend);
    const sent = w.backend.calls.filter((c) => c.name === 'import_pdf').map((c) => (c.args as { profile?: string }).profile);
    expect(sent).toEqual(['Т-Банк …2222']);
    expect(await statementsOf(w.backend, (await accountNamed(w.backend, 'Вторая карта')).id)).toHaveLength(1);
  });
});
