// The overview answers only its period: the statements it lists and the hand-entered
// balances it names are the period's, the others only counted. The page must draw the
// same picture as from the answer of the whole span it gave before. overviewBefore.json
// is that answer, as the program gave it before the change, for April 2025 on the small
// world as of 5 May 2025 (`make-world small`, then `overview` {2025-04-01, 2025-04-30}).
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { openWorld, outputDir, saveScreenshots, settled, sharedWorld } from './screens';
import { substituting } from './substituting';

const world = sharedWorld('small');

async function before(): Promise<unknown> {
  return JSON.parse(await readFile(new URL('./overviewBefore.json', import.meta.url), 'utf8'));
}

// April's overview with the attention list unfolded, pictured in both themes as `name`;
// `old` replaces the stand's answer for April with the one given before.
async function pictureApril(name: string, old?: unknown): Promise<Buffer[]> {
  let replaced = false;
  const w = await openWorld(world.dir, {
    through: (stand) => {
      const through = substituting(stand);
      const april = (args: unknown) => (replaced = (args as { start?: string }).start === '2025-04-01');
      if (old !== undefined) through.answerOnce('overview', { ok: old }, april);
      return through;
    },
  });
  const card = w.page.locator('.attention-card');
  await card.waitFor();
  await w.page.getByRole('button', { name: 'Предыдущий период' }).click();
  await expect.poll(() => w.page.locator('.period-caption').textContent()).toBe('Апрель 2025');
  await expect.poll(() => w.page.locator('.latest-card .list-section').count()).toBeGreaterThan(0);
  await card.getByRole('button', { name: 'Ещё 4' }).click();
  await settled(w.backend);
  expect(await card.locator('[data-kind="snapshot"] .attention-text').textContent()).toBe(
    'Ручной остаток расходится с операциями: Счёт alfa 2 · 15',
  );
  // Away from the picker's arrow, so that nothing shows hovered.
  await w.page.mouse.move(1200, 790);
  expect(replaced, 'the answer given before was drawn').toBe(old !== undefined);
  await saveScreenshots(w.page, name);
  return Promise.all(['light', 'dark'].map((scheme) => readFile(path.join(outputDir, `${name}-${scheme}.png`))));
}

describe('overview picture', () => {
  it('draws April from its period answer as from the whole span answered before', async () => {
    const old = await pictureApril('overview-before', await before());
    const now = await pictureApril('overview-after');
    expect(now[0]!.equals(old[0]!), 'light').toBe(true);
    expect(now[1]!.equals(old[1]!), 'dark').toBe(true);
  });
});
