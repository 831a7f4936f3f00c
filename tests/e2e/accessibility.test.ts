// axe-core (WCAG 2.0 and 2.1, A and AA) over every section of the small world, every dialog
// its screens open, the side panels, the export menu and the notes of a new version, in
// both themes with privacy off and on; one stand and one browser for them all. The budget
// world, the broker's screens and the first start are accessibilityBudget.test.ts.
import { readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { dialogsOpened, dialogUsers, scan, scanDialog } from './a11y';
import { openWorld, settled, sharedWorld, type WorldPage } from './screens';
import { sections } from './sections';
import { tbankStatementPdf } from './statementPdf';
import { tbankCsv } from './bankFiles';
import { adoptAsNew, chooseFiles, csvFile, mappingDialog, previewSettled, typeInto } from './tableFiles';

const world = sharedWorld('small');
const uiSource = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui/src');

// Every user of Dialog in the interface's source, by file, with how many dialogs it draws.
async function dialogsInSource(): Promise<Record<string, number>> {
  const out: Record<string, number> = {};
  const walk = async (dir: string): Promise<void> => {
    for (const entry of await readdir(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) await walk(full);
      else if (entry.name.endsWith('.tsx') && !full.endsWith(path.join('components', 'Dialog.tsx'))) {
        const count = ((await readFile(full, 'utf8')).match(/<Dialog\b/g) ?? []).length;
        if (count > 0) out[path.relative(uiSource, full).split(path.sep).join('/')] = count;
      }
    }
  };
  await walk(uiSource);
  return out;
}

const sidebar = (w: WorldPage, name: string) => w.page.locator('.sidebar').getByRole('button', { name, exact: true });

// To a section, once its data is in, with the pointer out of the way.
async function section(w: WorldPage, name: string): Promise<void> {
  await sidebar(w, name).click();
  await settled(w.backend);
  await w.page.mouse.move(1270, 790);
}

// The 24 April payment to an organisation known only by its account.
const ROMASHKA_ACCOUNT = '40702810900000054321';

describe('accessibility of the small world', () => {
  // Each test scans a part of the screens on a world of its own, so that none nears the
  // runner's limit on a busy machine; the dialogs they open are counted over them all.
  const opened = dialogsOpened();
  let started = 0;
  const scanner = (w: WorldPage) => {
    const found: string[] = [];
    const dialog = async (file: string, name: string | RegExp, where: string) => {
      const scanned = await scanDialog(w, opened, file, name, where);
      found.push(...scanned.found);
      return scanned.box;
    };
    return { found, dialog };
  };
  const open = async () => openWorld(await world.copy());

  it('names every user of Dialog that a scan opens', async () => {
    expect(await dialogsInSource()).toEqual(dialogUsers);
  });

  it('finds no violation and no unknown contrast in the notes of a new version and the sections', async () => {
    started = Date.now();
    const dir = await world.copy();
    // The version that ran before this start: the notes of what is new open by themselves.
    await writeFile(path.join(dir, 'data', 'app-version'), '1.21.0');
    const w = await openWorld(dir);
    const { found, dialog } = scanner(w);

    const news = await dialog('version/dialogs.tsx', /^Корвелин обновился до /, 'что нового');
    await news.getByRole('button', { name: 'Вся история изменений' }).click();
    const history = await dialog('version/dialogs.tsx', 'История изменений', 'история изменений');
    await w.page.keyboard.press('Escape');
    await history.waitFor({ state: 'detached' });

    // Every section; those below with more to open are scanned there.
    const apart = ['Лента', 'Выписки', 'Полнота данных', 'Справочник'];
    expect(sections).toEqual(expect.arrayContaining(apart));
    for (const name of sections.filter((s) => !apart.includes(s))) {
      await section(w, name);
      found.push(...await scan(w.page, name));
    }
    expect(found).toEqual([]);
  });

  it('finds none in the feed, its export menu, an operation\'s card and the dialogs the card opens', async () => {
    const w = await open();
    const { found, dialog } = scanner(w);
    await section(w, 'Лента');
    found.push(...await scan(w.page, 'Лента'));
    await w.page.getByRole('button', { name: 'Выгрузить' }).click();
    await w.page.getByRole('menu', { name: 'Выгрузить' }).waitFor();
    found.push(...await scan(w.page, 'меню «Выгрузить»'));
    await w.page.keyboard.press('Escape');
    await w.page.getByRole('button', { name: 'Искать за всё время' }).click();
    const searched = w.backend.calls.length;
    await w.page.getByRole('textbox', { name: 'Поиск операций' }).fill(ROMASHKA_ACCOUNT);
    // The search's answer is in: the rows are those it found.
    await expect.poll(() => w.backend.calls.slice(searched).some((c) => JSON.stringify(c.args).includes(ROMASHKA_ACCOUNT))).toBe(true);
    await settled(w.backend);
    await w.page.locator('.feed-results .list-row').first().click();
    const card = w.page.locator('.side-panel');
    await card.waitFor();
    await settled(w.backend);
    found.push(...await scan(w.page, 'карточка операции'));
    await card.locator('.panel-row', { hasText: 'Сторона' }).getByRole('button', { name: 'Назвать сторону…' }).click();
    await dialog('naming/NameDialog.tsx', 'Назвать сторону', 'назвать сторону');
    await w.page.keyboard.press('Escape');
    await card.getByRole('button', { name: 'Категория для похожих…' }).click();
    await dialog('card/RuleDialog.tsx', 'Категория для похожих', 'категория для похожих');
    await w.page.keyboard.press('Escape');
    await card.getByRole('combobox', { name: 'Категория' }).selectOption({ label: '+ Новая категория…' });
    await dialog('card/NewCategoryDialog.tsx', 'Новая категория', 'новая категория');
    await w.page.keyboard.press('Escape');
    await w.page.keyboard.press('Escape');
    expect(found).toEqual([]);
  });

  it('finds none on an account, the statements and the completeness, with their dialogs', async () => {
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
    expect(opened.files()).toEqual(opened.expected('small'));
    console.log(`axe, малый мир: ${((Date.now() - started) / 60_000).toFixed(1)} мин`);
  });
});
