// The bank rows of the statements screen on the small world, as of 5 May 2025, against
// the stand, which has no bank windows.
import { describe, expect, it } from 'vitest';
import { openWorld, saveScreenshots, settled, sharedWorld } from './screens';

const world = sharedWorld('small');

describe('bank rows', () => {
  it('shows the bank closed with what it skips, and the stand refusing to open its window', async () => {
    const w = await openWorld(world.dir);
    const page = w.page;
    await page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).click();
    const row = page.locator('.bank-row[data-bank="t-bank"]');
    await row.waitFor();
    await settled(w.backend);
    await page.mouse.move(1200, 10);
    expect(await row.locator('.bank-row-title').textContent()).toBe('Т-Банк');
    expect(await row.locator('.bank-row-plan').textContent()).toBe('Войдите — счета найдутся сами');
    expect(await row.locator('.bank-row-skipped').allTextContents()).toContain('Счёт t-bank 1: нет файла последней выписки');
    await saveScreenshots(page, 'statements-banks');

    const from = w.backend.calls.length;
    await row.getByRole('button', { name: 'Войти в Т-Банк' }).click();
    await expect.poll(() => row.locator('.error-block').textContent()).toBe('окно банка не открылось: на стенде окон нет');
    expect(w.backend.calls.slice(from).map((c) => c.name)).toEqual(['bank_open', 'banks']);
    expect(await row.locator('.bank-row-plan').textContent()).toBe('Войдите — счета найдутся сами');
  });
});
