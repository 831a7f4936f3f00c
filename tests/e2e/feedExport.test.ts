// «Выгрузить» on the feed: its two choices, the file each writes where the user chose (a
// pass-through stands in for the save dialog by naming the place, as the stand takes it),
// the notice, its count hidden in private mode, a closed dialog, and the progress bar of
// a long export on the large world.
import { readFile, rm } from 'node:fs/promises';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Backend, Reply } from './backend';
import { freshFolder, openWorld, saveScreenshots, settled, sharedWorld, type WorldChoice, type WorldPage } from './screens';

const world = sharedWorld('small');
const LARGE_TODAY = '2029-01-10';
const large = sharedWorld('large', [], LARGE_TODAY);

const NB = '\u00a0';

// The save dialog's stand-in: each export goes to `place()`, or is closed when it gives
// null; an answer may be held until the test lets it go.
function choosing(place: () => string | null, hold?: Promise<void>) {
  return (stand: Backend): Backend => ({
    commands: stand.commands,
    calls: stand.calls,
    onEvent: (handler) => stand.onEvent(handler),
    close: () => stand.close(),
    async invoke(cmd, args): Promise<Reply> {
      if (cmd !== 'export_books') return stand.invoke(cmd, args);
      const chosen = place();
      const reply = await stand.invoke(cmd, chosen === null ? args : { ...(args as object), path: chosen });
      if (hold) await hold;
      return reply;
    },
  });
}

async function openFeed(dir: string, choice: WorldChoice): Promise<WorldPage> {
  const w = await openWorld(dir, choice);
  await w.page.locator('.sidebar').getByRole('button', { name: 'Лента' }).click();
  await w.page.locator('.feed-results').waitFor();
  await settled(w.backend);
  return w;
}

const exportButton = (w: WorldPage) => w.page.getByRole('button', { name: 'Выгрузить' });
const choice = (w: WorldPage, name: string) => w.page.getByRole('menuitem', { name });
const notice = (w: WorldPage) => w.page.locator('.notice-main');
const TABLE = 'Таблица CSV — операции по фильтру';
const JOURNAL = 'Журнал hledger / ledger — вся книга';

describe('export from the feed', () => {
  it('writes the table of the filter and the whole journal where the user chose', async () => {
    const out = await freshFolder();
    let next: string | null = path.join(out, 'ops.csv');
    const w = await openFeed(world.dir, { through: choosing(() => next) });
    // The two choices under the button; Escape puts them away and the focus back.
    await exportButton(w).click();
    expect(await w.page.getByRole('menuitem').allTextContents()).toEqual([TABLE, JOURNAL]);
    await expect.poll(() => w.page.evaluate(() => document.activeElement?.textContent)).toBe(TABLE);
    await saveScreenshots(w.page, 'feed-export-menu');
    await w.page.keyboard.press('ArrowDown');
    await expect.poll(() => w.page.evaluate(() => document.activeElement?.textContent)).toBe(JOURNAL);
    await w.page.keyboard.press('Escape');
    expect(await w.page.getByRole('menu').count()).toBe(0);
    expect(await w.page.evaluate(() => document.activeElement?.textContent)).toBe('Выгрузить');

    await w.page.getByRole('button', { name: 'Искать за всё время' }).click();
    await w.page.getByRole('radiogroup', { name: 'Группа операций' }).getByRole('radio', { name: 'Траты' }).click();
    await settled(w.backend);

    await exportButton(w).click();
    await choice(w, TABLE).click();
    await expect.poll(() => notice(w).textContent()).toBe(`Выгружено 2${NB}455 операций: ${next}`);
    // The page's question, without a page's limit; the place is the dialog's.
    const call = w.backend.calls.filter((c) => c.name === 'export_books').at(-1)!;
    expect(call.args).toEqual({ format: 'csv', query: { start: '2024-01-01', end: '2025-05-05', group: 'трата' }, path: next });
    const table = await readFile(path.join(out, 'ops.csv'), 'utf8');
    expect(table.startsWith('\ufeffДата операции;')).toBe(true);
    expect(table.split('\r\n').length).toBe(2455 + 2);

    next = path.join(out, 'books.journal');
    await exportButton(w).click();
    await choice(w, JOURNAL).click();
    await expect.poll(() => notice(w).textContent()).toMatch(/^Выгружено 2\u00a0\d{3} операци[яий]: .*books\.journal$/);
    expect((await readFile(next, 'utf8')).startsWith('; Книга Корвелина')).toBe(true);
    expect(w.backend.calls.filter((c) => c.name === 'export_books').at(-1)!.args).toEqual({ format: 'journal', query: null, path: next });

    // The dialog closed: nothing written, nothing said.
    next = null;
    await rm(path.join(out, 'ops.csv'));
    const said = await notice(w).count();
    await exportButton(w).click();
    await choice(w, TABLE).click();
    await settled(w.backend);
    expect(await exportButton(w).isEnabled()).toBe(true);
    await expect(readFile(path.join(out, 'ops.csv'))).rejects.toThrow();
    expect(await notice(w).count()).toBeLessThanOrEqual(said);
  });

  it('keeps the button in private mode and says no count', async () => {
    const out = await freshFolder();
    const place = path.join(out, 'books.journal');
    const w = await openFeed(world.dir, { through: choosing(() => place) });
    await w.page.getByRole('button', { name: 'Скрыть цифры' }).click();
    await expect.poll(() => w.page.evaluate(() => document.documentElement.hasAttribute('data-private'))).toBe(true);
    await exportButton(w).click();
    await choice(w, JOURNAL).click();
    await expect.poll(() => notice(w).textContent()).toBe(`Выгружено: ${place}`);
  });

  it('opens its menu inside the page beside an operation\'s card, every choice within reach of the pointer', async () => {
    for (const width of [1280, 1000]) {
      const w = await openFeed(world.dir, { width });
      await w.page.getByRole('button', { name: 'Искать за всё время' }).click();
      await w.page.locator('.feed-results .list-row').first().click();
      await w.page.locator('.side-panel').waitFor();
      await exportButton(w).click();
      await choice(w, JOURNAL).waitFor();
      const placed = await w.page.evaluate(() => {
        const page = document.querySelector('.feed-screen .page')!.getBoundingClientRect();
        const sidebar = document.querySelector('.sidebar')!.getBoundingClientRect();
        return [...document.querySelectorAll('[role="menuitem"]')].map((item) => {
          const r = item.getBoundingClientRect();
          const hit = document.elementFromPoint(r.left + 2, r.top + r.height / 2);
          const inside = r.left >= page.left && r.right <= page.right && r.top >= page.top && r.bottom <= page.bottom;
          return { item: item.textContent, inside, clearOfSidebar: r.left >= sidebar.right, reached: hit !== null && item.contains(hit) };
        });
      });
      expect(placed).toEqual([TABLE, JOURNAL].map((item) => ({ item, inside: true, clearOfSidebar: true, reached: true })));
      // The pointer reaches each: nothing else takes the click.
      for (const name of [TABLE, JOURNAL]) await choice(w, name).click({ trial: true, timeout: 10_000 });
      await w.page.mouse.move(5, 790);
      await saveScreenshots(w.page, `feed-export-menu-beside-card-${width}`);
      await w.page.keyboard.press('Escape');
    }
  });

  it('shows how far a long export has come on the large world', async () => {
    const out = await freshFolder();
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    const place = path.join(out, 'books.journal');
    const w = await openFeed(large.dir, { today: LARGE_TODAY, exportQuietMs: 0, through: choosing(() => place, held) });
    await exportButton(w).click();
    await choice(w, JOURNAL).click();
    // The answer is held until the bar was seen: the stand's progress reached the page.
    const bar = w.page.getByRole('progressbar', { name: 'Выгрузка' });
    await bar.waitFor();
    await expect.poll(async () => Number(await bar.getAttribute('aria-valuenow'))).toBeGreaterThan(0);
    expect(await exportButton(w).isDisabled()).toBe(true);
    await saveScreenshots(w.page, 'feed-export-progress');
    release();
    await expect.poll(() => notice(w).textContent()).toMatch(/^Выгружено \d{2}\u00a0\d{3} операци[яий]: .*books\.journal$/);
    expect(await bar.count()).toBe(0);
  });
});
