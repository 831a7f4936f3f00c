// axe-core (WCAG 2.0 and 2.1, A and AA) over the small world's account, statements,
// completeness and directory, with the dialogs and panels they open (a table file's
// mapping, its «не сверено» mark and the choice of mapping among them), in both themes with
// privacy off and on. The sections, the feed and its card are accessibility.test.ts.
import { describe, expect, it } from 'vitest';
import { dialogScanner, dialogsOpened, scan, toSection as section } from './a11y';
import { openWorld, settled, sharedWorld, type WorldPage } from './screens';
import { tbankStatementPdf } from './statementPdf';
import { tbankCsv } from './bankFiles';
import { adoptAsNew, chooseFiles, csvFile, mappingDialog, previewSettled, typeInto } from './tableFiles';

const world = sharedWorld('small');

describe('accessibility of the small world\'s accounts and directory', () => {
  const opened = dialogsOpened();
  let started = 0;
  const scanner = (w: WorldPage) => dialogScanner(w, opened);
  const open = async () => openWorld(await world.copy());

  it('finds none on an account, the statements and the completeness, with their dialogs', async () => {
    started = Date.now();
    const w = await open();
    const { found, dialog } = scanner(w);
    // An account without a balance, and the dialog that enters one.
    await w.page.locator('.account-list').getByRole('button', { name: 'Счёт t-bank 1' }).click();
    await w.page.locator('.account-header').waitFor();
    await settled(w.backend);
    found.push(...await scan(w.page, 'счёт'));
    await w.page.locator('.account-header').getByRole('button', { name: 'Ввести остаток' }).click();
    await dialog('account/SnapshotDialog.tsx', 'Остаток · Счёт t-bank 1', 'остаток');
    await w.page.keyboard.press('Escape');

    // The statements, and the dialog of a statement whose contract the directory lacks.
    await section(w, 'Выписки');
    found.push(...await scan(w.page, 'Выписки'));
    const unknown = await tbankStatementPdf({
      account: '40817810000000012345', from: '2025-05-01', to: '2025-05-04', made: '2025-05-05',
      rows: [{ day: '2025-05-02', kopecks: -150_000, description: 'Оплата в ПЯТЁРОЧКА' }],
    });
    await w.page.locator('.pdf-import input[type="file"]').setInputFiles([{ name: 'tbank-12345.pdf', mimeType: 'application/pdf', buffer: unknown }]);
    await dialog('statements/NewContractDialog.tsx', 'Новый договор', 'новый договор');
    await w.page.keyboard.press('Escape');

    // Completeness, a transfer's panel and the dialog of an own account without statements.
    await section(w, 'Полнота данных');
    found.push(...await scan(w.page, 'Полнота данных'));
    await w.page.locator('.unpaired-op').first().click();
    await w.page.locator('.side-panel').waitFor();
    await settled(w.backend);
    found.push(...await scan(w.page, 'перевод без пары'));
    await w.page.keyboard.press('Escape');
    await w.page.getByRole('button', { name: 'Это мой счёт без выписок…' }).first().click();
    await dialog('completeness/UntrackedDialog.tsx', 'Свой счёт без выписок', 'свой счёт без выписок');
    await w.page.keyboard.press('Escape');
    expect(found).toEqual([]);
  });

  it('finds none in a table file\'s mapping, the mark «не сверено» with its dialog, the choice of mapping and the saved mappings', async () => {
    const w = await open();
    const { found, dialog } = scanner(w);
    await section(w, 'Выписки');
    const file = () => csvFile('tbank.csv', tbankCsv([
      { at: '10.04.2025 12:00', kopecks: -50_000, description: 'Кафе' },
      { at: '12.04.2025 09:30', kopecks: 200_000, description: 'Перевод от Анны' },
    ]));
    // «Разметка файла» as it asks for the balances, with a balance typed.
    await chooseFiles(w, [file()]);
    await mappingDialog(w.page).waitFor();
    await previewSettled(w);
    await typeInto(w.page, 'Номер счёта (в файле его нет)', '40817810500000005555');
    await typeInto(w.page, 'Как называется банк', 'Т-Банк CSV');
    await typeInto(w.page, 'Название разметки', 'Т-Банк, выгрузка');
    await previewSettled(w);
    await typeInto(w.page, 'Остаток на начало периода', '1 000,00');
    // From the dialog's top: a title scrolled half out of sight has no colour to measure.
    await w.page.locator('.dialog-wide').evaluate((e) => e.scrollTo(0, 0));
    const mapping = await dialog('statements/FileMapping.tsx', 'Разметка файла', 'разметка файла');
    await mapping.getByRole('textbox', { name: 'Остаток на начало периода' }).fill('');
    await mapping.getByRole('button', { name: 'Сохранить разметку и загрузить' }).click();
    await adoptAsNew(w.page, 'Т-Банк выгрузка');
    await settled(w.backend);
    // The statement stored unchecked: its mark, and the dialog it opens.
    found.push(...await scan(w.page, 'Выписки с отметкой «не сверено»'));
    await w.page.getByRole('button', { name: 'не сверено: ввести остатки' }).first().click();
    await dialog('statements/UncheckedMark.tsx', 'Ввести остатки', 'ввести остатки');
    await w.page.keyboard.press('Escape');
    // The confirmation of its deletion, left as it is.
    await w.page.getByRole('button', { name: 'Удалить выписку' }).first().click();
    await dialog('statements/StatementDelete.tsx', 'Удалить выписку?', 'удалить выписку');
    await w.page.keyboard.press('Escape');
    // A second mapping of the layout: the file asks which.
    const saved = await w.backend.invoke('file_profiles', {});
    const profile = (saved as { ok: Array<Record<string, unknown>> }).ok[0]!;
    expect(await w.backend.invoke('file_profile_save', {
      profile: { ...profile, name: 'Т-Банк, вторая', account_number: '40817810500000006666', signature: null },
    })).not.toHaveProperty('err');
    await chooseFiles(w, [file()]);
    await dialog('statements/ProfileChoice.tsx', 'Какая разметка?', 'какая разметка');
    await w.page.keyboard.press('Escape');
    // Справочник's saved mappings, and one edited alone.
    await section(w, 'Справочник');
    await w.page.getByRole('tab', { name: /^Разметки файлов/u }).click();
    await settled(w.backend);
    found.push(...await scan(w.page, 'Справочник, разметки файлов'));
    await w.page.getByRole('button', { name: 'Изменить' }).first().click();
    await mappingDialog(w.page).waitFor();
    found.push(...await scan(w.page, 'разметка без файла'));
    await w.page.keyboard.press('Escape');
    expect(found).toEqual([]);
  });

  it('finds none in the directory\'s tabs and a party\'s panel, and has opened every dialog', async () => {
    const w = await open();
    const { found } = scanner(w);
    await section(w, 'Справочник');
    const tabs = await w.page.getByRole('tab').allTextContents();
    for (const name of tabs) {
      await w.page.getByRole('tab', { name, exact: true }).click();
      await settled(w.backend);
      found.push(...await scan(w.page, `Справочник, ${name}`));
    }
    await w.page.getByRole('tab', { name: tabs.find((t) => t.startsWith('Стороны'))!, exact: true }).click();
    await w.page.locator('.directory-party').first().click();
    await w.page.locator('.side-panel').waitFor();
    await settled(w.backend);
    found.push(...await scan(w.page, 'сторона'));

    expect(found).toEqual([]);
    expect(opened.files()).toEqual(opened.expected('accounts'));
    console.log(`axe, счета и справочник малого мира: ${((Date.now() - started) / 60_000).toFixed(1)} мин`);
  });
});
