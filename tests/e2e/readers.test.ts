// What a screen reader hears, on the small world with one account in the archive: in
// private mode no count of operations, statements or accounts in any section, on screen or
// in the accessibility tree; and a row of the feed or of the sidebar's accounts read as
// words, its parts apart, «скрыто» a word of its own in private mode.
import { describe, expect, it } from 'vitest';
import type { DirectoryReply } from './privateTexts';
import { openWorld, saveScreenshots, settled, sharedWorld, type WorldPage } from './screens';
import { sections } from './sections';

const world = sharedWorld('small', [
  ['set_snapshot', { account: 'ozon/schet-5', dayIso: '2025-05-05', amount: '0', note: 'закрыт' }],
  ['registry_edit', { edit: { op: 'set_archived', folder: 'ozon/schet-5', archived: true } }],
]);

const sidebar = (w: WorldPage, name: string) => w.page.locator('.sidebar').getByRole('button', { name, exact: true });

// What keeps its digits in private mode: dates and spans of time as the interface writes
// them («05.05.2025», «5 мая», «1–5 мая», «май 2025», «дек 24», «2025», «6 мес», «31 из 31
// дня»), the program's version, names with a digit («3-НДФЛ», the «1С» exchange file), and the number of things that
// need the user's attention (the overview's warnings, the accounts without a balance).
const months = 'январ|феврал|март|апрел|ма[йяе]|июн|июл|август|сентябр|октябр|ноябр|декабр|янв|фев|мар|апр|авг|сен|окт|ноя|дек';
const publicDigits = new RegExp(
  [
    '\\d+\\.\\d+\\.\\d+',
    '\\d{1,2}\\.\\d{1,2}',
    `\\d{1,2}(?:\\s*[–-]\\s*\\d{1,2})?\\s+(?:${months})[а-я]*\\.?`,
    `(?:${months})[а-я]*\\.?\\s+(?:\\d{4}|\\d{2})(?!\\d)`,
    '(?<!\\d)(?:19|20)\\d\\d(?!\\d)',
    '\\d+\\s+(?:из\\s+\\d+\\s+)?(?:полн\\.\\s+)?(?:день|дня|дней|мес|месяц[а-я]*|год[а-я]*|лет)(?![а-я])',
    'ИИС-3', '3-НДФЛ', '1С(?![а-яё])', 'остаток 0 на день закрытия', '4 цифры',
    'Требует внимания · \\d+', 'Ещё \\d+', 'без остатка \\(\\d+\\)',
  ].join('|'),
  'giu',
);

// The lines of `text` that keep a digit once dates and the public names are taken out; in
// the accessibility tree, not the nodes' states («[level=1]») nor the text that a control
// named «скрыто» holds, which a screen reader does not read from it.
function countsIn(text: string, names: ReadonlyArray<string>, more?: RegExp): string[] {
  return text.split('\n').filter((line) => {
    let rest = line.replace(/ \[[\w-]+(?:=[\w-]+)?\]/g, '').replace(/"скрыто":.*$/, '');
    for (const name of names) rest = rest.split(name).join('');
    rest = rest.replace(publicDigits, '');
    if (more) rest = rest.replace(more, '');
    return /\d/.test(rest);
  });
}

// Counts that need the user's attention, public in a section: the completeness's transfers
// without their other side, by account.
const attention: Readonly<Record<string, RegExp>> = { 'Полнота данных': /· \d+/g };

// The visible texts of the page outside masked elements, one a line.
const pageTexts = (w: WorldPage) => w.page.evaluate(() => {
  const out: string[] = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    if (!el || el.closest('.num, .sensitive, [data-hidden-text]')) continue;
    if (el.getClientRects().length === 0 || !el.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    if ((n.textContent ?? '').trim() !== '') out.push(n.textContent!.replace(/\s+/g, ' ').trim());
  }
  return out.join('\n');
});

// A word's end run into the next one's capital: two parts read as one word («ТратаМагазин»).
const glued = /[а-яёa-z][А-ЯЁ]/;

// A control's name as the accessibility tree gives it, its spaces made single.
async function nameOf(w: WorldPage, selector: string): Promise<string> {
  const snapshot = await w.page.locator(selector).first().ariaSnapshot();
  const name = /^- \w+ "(.*)"/.exec(snapshot)?.[1] ?? '';
  return name.replace(/\\"/g, '"').replace(/\s+/g, ' ').replace(/ ,/g, ',');
}

describe('what a screen reader hears', () => {
  it('hears no count of operations, statements or accounts in private mode, in any section', async () => {
    const w = await openWorld(world.dir);
    const directory = ((await w.backend.invoke('directory', {})) as { ok: DirectoryReply }).ok;
    // The accounts' names stay readable, as in the sidebar (the longest taken out first).
    const names = directory.accounts.map((a) => a.name).sort((a, b) => b.length - a.length);
    // With privacy off the counts are there to find: the check sees them.
    await settled(w.backend);
    expect(countsIn(await w.page.locator('body').ariaSnapshot(), names).join('\n')).toMatch(/Вся лента · \d/);

    await w.page.getByRole('button', { name: 'Скрыть цифры' }).click();
    await expect.poll(() => w.page.evaluate(() => document.documentElement.hasAttribute('data-private'))).toBe(true);
    const found: string[] = [];
    const look = async (where: string, more?: RegExp) => {
      await settled(w.backend);
      const tree = await w.page.locator('body').ariaSnapshot();
      found.push(...countsIn(tree, names, more).map((l) => `${where}, дерево: ${l.trim()}`));
      found.push(...countsIn(await pageTexts(w), names, more).map((l) => `${where}, экран: ${l}`));
    };

    for (const name of sections) {
      await sidebar(w, name).click();
      await w.page.locator('.page-title', { hasText: name }).first().waitFor();
      if (name === 'Лента') {
        // The feed's page first, then its button, if any: looked for before the page has
        // come, the button is not there yet and the month alone shows no «Показать ещё».
        await settled(w.backend);
        await w.page.getByRole('button', { name: /^(Показать ещё|Искать за всё время)/ }).first().waitFor();
        const everything = w.page.getByRole('button', { name: 'Искать за всё время' });
        if (await everything.count()) await everything.click();
        await w.page.getByRole('button', { name: /^Показать ещё/ }).waitFor();
      }
      if (name === 'Выписки') await w.page.locator('.recent-card').waitFor();
      if (name === 'Справочник') {
        for (const tab of await w.page.getByRole('tab').all()) {
          await tab.click();
          await look(`${name}, вкладка`);
        }
      }
      await look(name, attention[name]);
      if (name === 'Обзор') await saveScreenshots(w.page, 'readers-overview-private');
    }
    // An account's page with its three tabs, and the archive of the sidebar opened.
    await w.page.locator('.account-list').getByRole('button', { name: /Счёт alfa 2/ }).click();
    await w.page.locator('.account-header').waitFor();
    await look('счёт');
    await w.page.locator('.account-list .fold-head', { hasText: 'Архив' }).click();
    await look('архив');
    await saveScreenshots(w.page, 'readers-account-private');
    expect(found).toEqual([]);
  });

  it('reads a feed row and an account row as words, «скрыто» apart in private mode', async () => {
    const w = await openWorld(world.dir);
    await sidebar(w, 'Лента').click();
    await w.page.locator('.feed-results').waitFor();
    await settled(w.backend);
    const everything = w.page.getByRole('button', { name: 'Искать за всё время' });
    if (await everything.count()) await everything.click();
    await w.page.locator('.feed-results .list-row').first().waitFor();
    await settled(w.backend);
    const row = '.feed-results .list-row[data-row-id]';
    const account = '.account-list .sidebar-item';
    // Each part as shown, in order: the badge's caption, the title, the line under it (its
    // wallet picture read by its name, «счёт»), the amount.
    const parts = await w.page.locator(row).first().evaluate((el) => [
      el.querySelector('.icon-badge')!.getAttribute('aria-label')!,
      ...['.list-row-title', '.list-row-subtitle', '.list-row-value'].map((c) => el.querySelector(c)!.textContent!.replace(/\s+/g, ' ').trim()),
    ]);
    const feedName = await nameOf(w, row);
    expect(feedName).not.toMatch(glued);
    expect(feedName.split(', ').map((p, i) => (i === 2 ? p.replace(/· счёт /, '· ') : p))).toEqual(parts);
    const accountParts = await w.page.locator(account).first().evaluate((el) => [
      el.querySelector('.status-dot')!.getAttribute('aria-label')!,
      el.querySelector('.sidebar-item-label')!.textContent!,
      el.querySelector('.sidebar-item-right')!.textContent!.replace(/\s+/g, ' '),
    ]);
    expect(await nameOf(w, account)).not.toMatch(glued);
    expect((await nameOf(w, account)).split(', ')).toEqual(accountParts);

    await w.page.getByRole('button', { name: 'Скрыть цифры' }).click();
    await expect.poll(() => nameOf(w, row)).toMatch(/^[^,]+, скрыто, скрыто /);
    const hiddenFeed = await nameOf(w, row);
    const hiddenAccount = await nameOf(w, account);
    // «скрыто» is always a word of its own, never run into its neighbour.
    for (const name of [hiddenFeed, hiddenAccount]) expect(name).not.toMatch(/[^\s,]скрыто|скрыто[^\s,]|(?<!\S)счёт(?=\S)/);
    expect(hiddenFeed.split(', ')).toEqual([parts[0], 'скрыто', expect.stringMatching(/^скрыто · /), 'скрыто']);
    expect(hiddenAccount.split(', ')).toEqual([accountParts[0], accountParts[1], 'скрыто']);
  });
});
