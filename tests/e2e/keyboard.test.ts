// The interface by keyboard alone on the small world: each section walked by Tab, Shift+Tab
// and the arrows, every element reached showing a focus ring of 2 px at 3:1; the export
// menu, the balance dialog and the naming dialog opened, used and closed by keyboard, the
// focus back on what opened them.
import { describe, expect, it } from 'vitest';
import { focusIsOn, walkByKeyboard } from './a11y';
import { openWorld, saveScreenshots, settled, sharedWorld, type WorldPage } from './screens';
import { sections } from './sections';
import { tbankCsv } from './bankFiles';
import { chooseFiles, csvFile, mappingDialog, previewSettled } from './tableFiles';

const world = sharedWorld('small');


// Focuses an element as the keyboard would reach it: a key pressed first, so that the
// browser shows the focus as it does for the keyboard.
async function keyboardFocus(w: WorldPage, locator: ReturnType<WorldPage['page']['locator']>): Promise<void> {
  await w.page.keyboard.press('Shift');
  await locator.focus();
}

const active = (w: WorldPage) => w.page.evaluate(() => {
  const el = document.activeElement as HTMLElement | null;
  return (el?.getAttribute('aria-label') ?? el?.textContent ?? '').trim();
});

describe('keyboard', () => {
  it('reaches every control of every section, each group once by Tab and through by the arrows, with a visible ring', async () => {
    const w = await openWorld(world.dir);
    const problems: string[] = [];
    for (const name of sections) {
      await w.page.locator('.sidebar').getByRole('button', { name, exact: true }).click();
      await settled(w.backend);
      await w.page.mouse.move(1270, 790);
      const walk = await walkByKeyboard(w.page, name, () => settled(w.backend));
      expect(walk.stops.length, name).toBeGreaterThan(5);
      problems.push(...walk.problems);
    }
    expect(problems).toEqual([]);
  });

  it('walks «Разметка файла» of a dropped table file: every role select, the header rows and the preview', async () => {
    const w = await openWorld(world.dir);
    await w.page.locator('.sidebar').getByRole('button', { name: 'Выписки', exact: true }).click();
    await settled(w.backend);
    await chooseFiles(w, [csvFile('tbank.csv', tbankCsv([{ at: '10.04.2025 12:00', kopecks: -50_000, description: 'Кафе' }]))]);
    await mappingDialog(w.page).waitFor();
    await previewSettled(w);
    await w.page.keyboard.press('Shift');
    const walk = await walkByKeyboard(w.page, 'разметка файла', () => settled(w.backend));
    expect(walk.problems).toEqual([]);
    const labels = walk.stops.map((s) => s.label);
    for (const name of ['Роль: Столбец 1 · Дата операции', 'Роль: Столбец 5 · Описание', 'Строка 1 — заголовок', 'Первые строки файла', 'Отмена']) {
      expect(labels.join('\n')).toContain(name);
    }
  });

  it('works the export menu and gives the focus back to «Выгрузить»', async () => {
    const w = await openWorld(world.dir);
    await w.page.locator('.sidebar').getByRole('button', { name: 'Лента', exact: true }).click();
    await settled(w.backend);
    const button = w.page.getByRole('button', { name: 'Выгрузить' });
    await keyboardFocus(w, button);
    await w.page.keyboard.press('Enter');
    await focusIsOn(w.page, 'Таблица CSV — операции по фильтру');
    await w.page.keyboard.press('ArrowDown');
    await focusIsOn(w.page, 'Журнал hledger / ledger — вся книга');
    await w.page.keyboard.press('End');
    await focusIsOn(w.page, 'Журнал hledger / ledger — вся книга');
    await w.page.keyboard.press('Home');
    await focusIsOn(w.page, 'Таблица CSV — операции по фильтру');
    // Escape: the menu goes, the focus comes back.
    await w.page.keyboard.press('Escape');
    expect(await w.page.getByRole('menu').count()).toBe(0);
    await focusIsOn(w.page, 'Выгрузить');
    // A choice: the focus comes back too, and stays while the export runs (here the save
    // dialog is closed, so nothing is written).
    await w.page.keyboard.press('Enter');
    await focusIsOn(w.page, 'Таблица CSV — операции по фильтру');
    const from = w.backend.calls.length;
    await w.page.keyboard.press('Enter');
    await focusIsOn(w.page, 'Выгрузить');
    await settled(w.backend);
    expect(w.backend.calls.slice(from).map((c) => c.name)).toContain('export_books');
    await focusIsOn(w.page, 'Выгрузить');
    // Tab out of an open menu closes it.
    await w.page.keyboard.press('Space');
    await focusIsOn(w.page, 'Таблица CSV — операции по фильтру');
    await w.page.keyboard.press('Tab');
    expect(await w.page.getByRole('menu').count()).toBe(0);
  });

  it('works the balance dialog: focus kept inside, every field ringed, Escape and «Закрыть» give the focus back', async () => {
    const w = await openWorld(world.dir);
    await w.page.locator('.account-list').getByRole('button', { name: 'Счёт t-bank 1' }).click();
    await w.page.locator('.account-header').waitFor();
    await settled(w.backend);
    const opener = w.page.locator('.account-header').getByRole('button', { name: 'Ввести остаток' });
    for (const close of ['Escape', 'Закрыть'] as const) {
      await keyboardFocus(w, opener);
      await w.page.keyboard.press('Enter');
      const dialog = w.page.getByRole('dialog', { name: 'Остаток · Счёт t-bank 1' });
      await dialog.waitFor();
      expect(await dialog.getByRole('textbox', { name: 'Сумма, ₽' }).evaluate((e) => e === document.activeElement)).toBe(true);
      // Every control of the dialog, and no way out of it by Tab.
      const walk = await walkByKeyboard(w.page, 'остаток');
      expect(walk.problems).toEqual([]);
      // In the order of the box: the title's hint, «Закрыть», the fields, «Отмена» («Сохранить» is off).
      expect(walk.stops.map((s) => s.label.replace(/ «.*/, ''))).toEqual(
        ['button.hint-button', 'button.btn.btn-ghost.btn-icon', 'input.input.day-field-input', 'input.input.num', 'input.input', 'button.btn.btn-ghost.btn-md']);
      await keyboardFocus(w, dialog.getByRole('textbox', { name: 'Сумма, ₽' }));
      await w.page.keyboard.type('1000');
      if (close === 'Escape') {
        await w.page.keyboard.press('Escape');
      } else {
        await keyboardFocus(w, dialog.getByRole('button', { name: 'Закрыть' }));
        await w.page.keyboard.press('Enter');
      }
      await dialog.waitFor({ state: 'detached' });
      await focusIsOn(w.page, 'Ввести остаток');
    }
  });

  it('keeps the focus on the page when the control that held it goes away: a balance saved from the warning bar', async () => {
    const w = await openWorld(await world.copy());
    await w.page.locator('.account-list').getByRole('button', { name: 'Счёт t-bank 1' }).click();
    await w.page.locator('.account-header').waitFor();
    await settled(w.backend);
    const bar = w.page.locator('.account-warning-bar');
    await keyboardFocus(w, bar.getByRole('button', { name: 'Ввести остаток' }));
    await w.page.keyboard.press('Enter');
    const dialog = w.page.getByRole('dialog', { name: 'Остаток · Счёт t-bank 1' });
    await dialog.waitFor();
    await w.page.keyboard.type('1000');
    await keyboardFocus(w, dialog.getByRole('button', { name: 'Сохранить' }));
    await w.page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    // The books reload with a balance: the bar and the button the focus went back to are gone.
    await bar.waitFor({ state: 'detached' });
    await settled(w.backend);
    await expect.poll(() => w.page.evaluate(() => document.activeElement?.className ?? '')).toContain('page-title');
    await saveScreenshots(w.page, 'account-focus-after-balance');
    // The next Tab goes on from the heading, not from the window's top.
    await w.page.keyboard.press('Tab');
    expect(await w.page.evaluate(() => document.activeElement?.closest('.sidebar') === null)).toBe(true);
  });

  it('works the naming dialog from an operation\'s card, and the card gives the focus back to its row', async () => {
    const w = await openWorld(world.dir);
    await w.page.locator('.sidebar').getByRole('button', { name: 'Лента', exact: true }).click();
    await settled(w.backend);
    await w.page.getByRole('button', { name: 'Искать за всё время' }).click();
    const searched = w.backend.calls.length;
    await w.page.getByRole('textbox', { name: 'Поиск операций' }).fill('40702810900000054321');
    // The search's answer is in: the rows are those it found.
    await expect.poll(() => w.backend.calls.slice(searched).some((c) => JSON.stringify(c.args).includes('40702810900000054321'))).toBe(true);
    await settled(w.backend);
    const row = w.page.locator('.feed-results .list-row').first();
    const rowId = await row.getAttribute('data-row-id');
    await keyboardFocus(w, row);
    await w.page.keyboard.press('Enter');
    const card = w.page.locator('.side-panel');
    await card.waitFor();
    const name = card.locator('.panel-row', { hasText: 'Сторона' }).getByRole('button', { name: 'Назвать сторону…' });
    await keyboardFocus(w, name);
    await w.page.keyboard.press('Enter');
    const dialog = w.page.getByRole('dialog', { name: 'Назвать сторону' });
    await dialog.waitFor();
    await settled(w.backend);
    const walk = await walkByKeyboard(w.page, 'назвать сторону');
    expect(walk.problems).toEqual([]);
    expect(walk.stops.length).toBeGreaterThan(3);
    await w.page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await focusIsOn(w.page, 'Назвать сторону…');
    // Back on the button, its hint opens as for any focus from the keyboard; the first
    // Escape puts the hint away and leaves the card open.
    const hint = w.page.getByRole('tooltip');
    await hint.waitFor();
    await w.page.keyboard.press('Escape');
    await hint.waitFor({ state: 'detached' });
    expect(await card.count()).toBe(1);
    // The next closes the card; the keyboard is back on the operation's row.
    await w.page.keyboard.press('Escape');
    await card.waitFor({ state: 'detached' });
    await expect.poll(() => w.page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.rowId)).toBe(rowId);
    expect(await active(w)).not.toBe('');
  });

  it('brings a row the keyboard comes back to out from under its day\'s sticky heading', async () => {
    const w = await openWorld(world.dir);
    await w.page.locator('.sidebar').getByRole('button', { name: 'Лента', exact: true }).click();
    await settled(w.backend);
    await w.page.getByRole('button', { name: 'Искать за всё время' }).click();
    await settled(w.backend);
    // A row scrolled up to the list's top edge, where its day's heading sticks over it.
    const row = w.page.locator('.feed-results .list-section').nth(2).locator('.list-row').last();
    const rowId = await row.getAttribute('data-row-id');
    await row.evaluate((el) => {
      const page = el.closest('.page')!;
      page.scrollTop += el.getBoundingClientRect().top - page.getBoundingClientRect().top;
    });
    await keyboardFocus(w, row);
    await w.page.keyboard.press('Enter');
    const card = w.page.locator('.side-panel');
    await card.waitFor();
    await keyboardFocus(w, card.getByRole('button', { name: 'Закрыть' }));
    await w.page.keyboard.press('Enter');
    await card.waitFor({ state: 'detached' });
    await expect.poll(() => w.page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.rowId)).toBe(rowId);
    // The row and its 2 px ring stand below the heading.
    await expect.poll(() => w.page.evaluate(() => {
      const focused = document.activeElement!;
      const head = focused.closest('.list-section')!.querySelector('.list-section-head')!;
      return focused.getBoundingClientRect().top - 2 >= head.getBoundingClientRect().bottom;
    })).toBe(true);
    await saveScreenshots(w.page, 'keyboard-row-below-sticky-heading');
  });
});
