// axe-core (WCAG 2.0 and 2.1, A and AA) over every section of the small world, the feed,
// its export menu, an operation's card and the dialogs it opens, and the notes of a new
// version, in both themes with privacy off and on. An account, the statements, the
// completeness and the directory are accessibilityAccounts.test.ts; the budget world, the
// broker's screens and the first start are accessibilityBudget.test.ts.
import { readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { dialogScanner, dialogsOpened, dialogUsers, scan, toSection as section } from './a11y';
import { openWorld, settled, sharedWorld, type WorldPage } from './screens';
import { sections } from './sections';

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

// The 24 April payment to an organisation known only by its account.
const ROMASHKA_ACCOUNT = '40702810900000054321';

describe('accessibility of the small world', () => {
  // Each test scans a part of the screens on a world of its own, so that none nears the
  // runner's limit on a busy machine; the dialogs they open are counted over them all.
  const opened = dialogsOpened();
  let started = 0;
  const scanner = (w: WorldPage) => dialogScanner(w, opened);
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
    expect(opened.files()).toEqual(opened.expected('small'));
    console.log(`axe, малый мир: ${((Date.now() - started) / 60_000).toFixed(1)} мин`);
  });

});
