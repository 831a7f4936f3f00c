// The first start on an empty data folder, as of 5 May 2025.
import { describe, expect, it } from 'vitest';
import { freshFolder, openWorld, saveScreenshots, settled, type WorldPage } from './screens';
import { substituting, type Substituting } from './substituting';

const since = (w: WorldPage, from: number) =>
  w.backend.calls.slice(from).filter((c) => c.name === 'registry_edit').map((c) => (c.args as { edit: unknown }).edit);

describe('first start', () => {
  it('saves the owner name and phone, and retries only what was not stored', async () => {
    let through: Substituting | undefined;
    const w = await openWorld(await freshFolder(), { through: (stand) => (through = substituting(stand)) });
    const page = w.page;
    await page.locator('.owner-form').waitFor();
    await settled(w.backend);
    await page.mouse.move(1200, 10);
    const step1 = page.locator('.first-start-step').first();
    expect(await step1.locator('.first-start-number').textContent()).toBe('1');
    expect(await step1.locator('.owner-submit').textContent()).toBe('Сохранить');
    expect(await page.locator('.first-start-bank-head').textContent()).toBe('Т-Банк — автоматически · счета и выписки найдутся сами');
    expect(await page.locator('.tbank-start').getByRole('button').allTextContents()).toEqual(['Войти в Т-Банк']);
    await saveScreenshots(page, 'firststart');

    const directory = (await w.backend.invoke('directory', {})) as { ok: { parties: Array<{ id: number; owner: boolean }> } };
    const owner = directory.ok.parties.find((p) => p.owner)!.id;
    through!.answerOnce('registry_edit', { err: 'база: занято' }, (args) => (args as { edit: { pattern?: string } }).edit.pattern === 'phone:79001234567');

    await step1.locator('.owner-name').fill('  Иванов   Иван ');
    await step1.locator('.owner-phone').fill('8 (900) 123-45-67');
    const first = w.backend.calls.length;
    await step1.locator('.owner-submit').click();
    await expect.poll(() => step1.locator('.owner-error').textContent()).toBe('база: занято');
    expect(since(w, first)).toEqual([
      { op: 'add_alias', party: owner, pattern: 'Иванов Иван' },
      { op: 'add_alias', party: owner, pattern: 'phone:79001234567' },
    ]);
    // The name is stored: the step is done and the fields keep their text for the retry.
    await expect.poll(() => step1.getByRole('img', { name: 'готово' }).count()).toBe(1);
    expect(await step1.locator('.owner-chip-text').allTextContents()).toEqual(['Иванов Иван']);
    expect(await step1.locator('.owner-phone').inputValue()).toBe('8 (900) 123-45-67');
    expect(await step1.locator('.owner-submit').textContent()).toBe('Добавить');

    const retry = w.backend.calls.length;
    await step1.locator('.owner-submit').click();
    await expect.poll(() => step1.locator('.owner-chip-text').allTextContents()).toEqual(['Иванов Иван', 'телефон +79001234567']);
    expect(since(w, retry)).toEqual([{ op: 'add_alias', party: owner, pattern: 'phone:79001234567' }]);
    expect(await step1.locator('.owner-error').count()).toBe(0);
    expect(await step1.locator('.owner-name').inputValue()).toBe('');
    await settled(w.backend);
    await saveScreenshots(page, 'firststart-owner');
  });
});
