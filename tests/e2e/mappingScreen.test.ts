// «Разметка файла», the «не сверено» marks and the saved mappings in the browser, on the
// test-only page that mounts them with its own answering bridge: keyboard alone, names for a
// screen reader, axe in both themes with privacy off and on, and the pictures.
import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { scan, setPrivate, walkByKeyboard } from './a11y';
import { closeChecked, openPage, testPagesDir, type OpenPage } from './harness';
import { saveScreenshots, transitionsDone } from './screens';

let opened: OpenPage | undefined;

afterEach(async () => {
  const o = opened;
  opened = undefined;
  await closeChecked(o);
});

async function openView(query: string, size = { width: 1280, height: 800 }): Promise<Page> {
  opened = await openPage(null, { root: testPagesDir, page: `mapping.html?${query}` });
  await opened.page.setViewportSize(size);
  await opened.page.evaluate(() => document.fonts.ready);
  return opened.page;
}

// The live preview has answered: what the file stores stands under the mapping.
async function previewShown(page: Page): Promise<void> {
  await page.locator('.mapping-preview').waitFor();
  await page.locator('.mapping-reading').waitFor({ state: 'detached' });
}

const calls = (page: Page) =>
  page.evaluate(() => (window as unknown as { __calls: Array<{ cmd: string; args: Record<string, unknown> }> }).__calls);

describe('«Разметка файла»', () => {
  it('is worked by the keyboard alone: a role, the header row, the names, and the save', async () => {
    const page = await openView('view=mapping');
    const dialog = page.getByRole('dialog', { name: 'Разметка файла' });
    await dialog.waitFor();
    await previewShown(page);
    expect(await dialog.locator('.mapping-level').textContent()).toBe('Сверено с итогами файла');

    // Every role select is named by its column.
    const role = dialog.getByRole('combobox', { name: 'Роль: Столбец 4 · Описание' });
    expect(await role.inputValue()).toBe('description');
    await role.focus();
    await page.keyboard.press('ArrowDown');
    expect(await role.inputValue()).toBe('counterparty');
    await page.keyboard.press('ArrowUp');
    expect(await role.inputValue()).toBe('description');

    // The header row is a radio group the arrows walk.
    const header = dialog.getByRole('radio', { name: 'Строка 5 — заголовок' });
    expect(await header.isChecked()).toBe(true);
    await header.focus();
    await page.keyboard.press('ArrowUp');
    expect(await dialog.getByRole('radio', { name: 'Строка 4 — заголовок' }).isChecked()).toBe(true);
    await page.keyboard.press('ArrowDown');
    expect(await header.isChecked()).toBe(true);
    await previewShown(page);

    // The table's region takes the focus, so that it can be scrolled from the keyboard.
    const region = dialog.getByRole('region', { name: 'Первые строки файла' });
    expect(await region.getAttribute('tabindex')).toBe('0');

    const save = dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' });
    expect(await save.isDisabled()).toBe(true);
    await dialog.getByRole('textbox', { name: 'Как называется банк' }).focus();
    await page.keyboard.type('ВТБ');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement).placeholder)).toBe('например, ВТБ, карта');
    await page.keyboard.type('ВТБ, карта');
    await expect.poll(() => save.isDisabled()).toBe(false);
    await save.focus();
    await page.keyboard.press('Enter');
    await page.locator('#done', { hasText: 'загружена' }).waitFor();
    const sent = (await calls(page)).filter((c) => c.cmd !== 'file_preview');
    expect(sent.map((c) => c.cmd)).toEqual(['file_profile_save', 'import_pdf']);
    expect(sent[1]!.args.profile).toBe('ВТБ, карта');
  });

  it('is walked by Tab, Shift+Tab and the arrows, every stop with a visible ring', async () => {
    const page = await openView('view=mapping');
    await previewShown(page);
    await page.keyboard.press('Shift');
    const walk = await walkByKeyboard(page, 'разметка файла');
    expect(walk.problems).toEqual([]);
    const labels = walk.stops.map((s) => s.label).join('\n');
    for (const name of ['Роль: Столбец 1 · Дата операции', 'Строка 5 — заголовок', 'Первые строки файла']) expect(labels).toContain(name);
  });

  it('holds the save while a problem stands beside its column', async () => {
    const page = await openView('view=mapping');
    const dialog = page.getByRole('dialog', { name: 'Разметка файла' });
    await previewShown(page);
    await dialog.getByRole('combobox', { name: 'Роль: Столбец 1 · Дата операции' }).selectOption('none');
    const problem = dialog.locator('.mapping-col-problem');
    await problem.waitFor();
    expect(await problem.textContent()).toBe('в строке 6 нет даты: выберите столбец «Дата операции»');
    const select = dialog.getByRole('combobox', { name: 'Роль: Столбец 1 · Дата операции' });
    expect(await select.getAttribute('aria-invalid')).toBe('true');
    expect(await select.evaluate((e) => document.getElementById(e.getAttribute('aria-describedby')!)?.textContent))
      .toBe('в строке 6 нет даты: выберите столбец «Дата операции»');
    // The row it names is marked too, and its radio is described by it.
    const row = dialog.getByRole('radio', { name: 'Строка 6 — заголовок' });
    expect(await row.evaluate((e) => document.getElementById(e.getAttribute('aria-describedby')!)?.getAttribute('aria-label')))
      .toBe('в строке 6 нет даты: выберите столбец «Дата операции»');
    expect(await dialog.getByRole('button', { name: 'Сохранить разметку и загрузить' }).isDisabled()).toBe(true);
  });

  it('passes axe in both themes with privacy off and on, and hides every figure under privacy', async () => {
    const page = await openView('view=mapping&level=none');
    await previewShown(page);
    const dialog = page.getByRole('dialog', { name: 'Разметка файла' });
    await dialog.getByRole('textbox', { name: 'Остаток на начало периода' }).fill('1 000,00');
    // From the dialog's top: a title scrolled half out of sight has no colour to measure.
    await page.locator('.dialog-wide').evaluate((e) => e.scrollTo(0, 0));
    expect(await scan(page, 'разметка файла')).toEqual([]);

    await setPrivate(page, true);
    await transitionsDone(page);
    // No amount of the preview, no cell of the file and no typed balance can be read.
    const shown = await page.evaluate(() => {
      const visible: string[] = [];
      for (const el of document.querySelectorAll('.mapping-first td, .mapping-row:not(.mapping-row-header) td')) {
        if (el.textContent !== '') visible.push(el.textContent!);
      }
      const field = document.querySelector<HTMLInputElement>('.mapping-balances input')!;
      return { visible, fieldBlurred: getComputedStyle(field).filter };
    });
    expect(shown.visible).toEqual([]);
    expect(shown.fieldBlurred).not.toBe('none');
    await setPrivate(page, false);
  });

  it('draws the screen at 1280×800 and 1000×700 in both themes', async () => {
    const page = await openView('view=mapping');
    await previewShown(page);
    await saveScreenshots(page, 'mapping-1280');
    await page.setViewportSize({ width: 1000, height: 700 });
    await transitionsDone(page);
    // Nothing sticks out of the window at its smallest: the dialog scrolls inside.
    const box = await page.locator('.dialog-wide').boundingBox();
    expect(box!.x).toBeGreaterThanOrEqual(0);
    expect(box!.x + box!.width).toBeLessThanOrEqual(1000);
    expect(box!.y + box!.height).toBeLessThanOrEqual(700);
    await saveScreenshots(page, 'mapping-1000');

    const none = await openView('view=mapping&level=none', { width: 1000, height: 700 });
    await previewShown(none);
    await none.locator('.mapping-level-none').scrollIntoViewIfNeeded();
    await saveScreenshots(none, 'mapping-none-1000');
  });
});

describe('«не сверено» and the saved mappings', () => {
  it('marks the unchecked statement, opens «Ввести остатки» from its mark, and passes axe', async () => {
    const page = await openView('view=marks');
    const marks = page.getByRole('button', { name: 'не сверено: ввести остатки' });
    expect(await marks.count()).toBe(2);
    expect(await page.locator('.badge', { hasText: /^сверено$/ }).count()).toBe(2);
    expect(await scan(page, 'отметки «не сверено»')).toEqual([]);
    await saveScreenshots(page, 'unchecked-marks');
    await marks.first().focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Ввести остатки' });
    await dialog.waitFor();
    expect(await scan(page, 'ввести остатки')).toEqual([]);
    expect(await dialog.getByRole('textbox', { name: 'Остаток на начало периода' }).evaluate((e) => e === document.activeElement)).toBe(true);
    await page.keyboard.type('1000');
    await page.keyboard.press('Tab');
    await page.keyboard.type('1200');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    const checks = (await calls(page)).filter((c) => c.cmd === 'statement_check');
    expect(checks.map((c) => c.args)).toEqual([{ id: 2, balances: { opening: '1000.00', closing: '1200.00' } }]);
  });

  it('lists the saved mappings with their buttons named, and passes axe', async () => {
    const page = await openView('view=mappings');
    const rows = page.getByRole('group');
    expect(await rows.evaluateAll((rs) => rs.map((r) => r.getAttribute('aria-label')))).toEqual([
      'ВТБ, карта …1234, ВТБ', 'Т-Банк CSV, Т-Банк']);
    expect(await page.getByRole('button', { name: 'Удалить разметку Т-Банк CSV' }).count()).toBe(1);
    expect(await scan(page, 'разметки файлов')).toEqual([]);
    await saveScreenshots(page, 'directory-mappings');
    await page.getByRole('button', { name: 'Изменить' }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Разметка файла' });
    await dialog.waitFor();
    expect(await dialog.getByRole('button', { name: 'Сохранить разметку' }).isDisabled()).toBe(false);
    expect(await scan(page, 'разметка без файла')).toEqual([]);
  });

  it('asks which of several mappings by a radio group, and passes axe', async () => {
    const page = await openView('view=choice');
    const dialog = page.getByRole('dialog', { name: 'Какая разметка?' });
    await dialog.waitFor();
    expect(await scan(page, 'какая разметка')).toEqual([]);
    const first = dialog.getByRole('radio', { name: /ВТБ, карта …1234/ });
    expect(await first.isChecked()).toBe(true);
    await first.focus();
    await page.keyboard.press('ArrowDown');
    expect(await dialog.getByRole('radio', { name: /Т-Банк CSV/ }).isChecked()).toBe(true);
    await page.keyboard.press('Enter');
    await page.locator('#done', { hasText: 'Т-Банк CSV' }).waitFor();
  });
});
