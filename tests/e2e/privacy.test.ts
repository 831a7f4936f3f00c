// Private mode walked over every page of the small world with a budget and the loopback
// broker, as of 5 May 2025: no money figure, rate or percent may stay readable, and a
// masked element holds the figure alone, so that the words around it stay readable; no
// party's label, alias, account number or card holder may stay readable either, in the text,
// a hover title or an accessible name.
import { describe, expect, it } from 'vitest';
import { budgetEntries } from './budgetWorld';
import { brokerToken as token, sharedBroker } from './fakeBroker';
import { privateTexts, readableOnPage, type DirectoryReply } from './privateTexts';
import { openWorld, saveScreenshots, settled, sharedWorld, type WorldPage } from './screens';

const world = sharedWorld('small', budgetEntries, '2025-04-01');
const broker = sharedBroker();


// Every visible place where private mode would leave a figure readable, or would blur a
// word with it: a text node with a digit next to "₽", "%" or a currency code outside a
// masked element; a masked element holding a word other than a figure's unit.
function leaksOnPage(): string[] {
  const codes = 'RUB|USD|EUR|CNY|GBP|CHF|JPY|KZT|HKD|TRY|AED|BYN|AMD|GEL|UZS|KGS|TJS|INR|THB';
  const figure = new RegExp(`\\d(?:[\\s\\u00a0]*[₽%$€¥£₸]|[\\s\\u00a0]+(?:${codes})(?![A-Za-z0-9]))`);
  const unit = new RegExp(`^(?:тыс|млн|${codes})$`);
  const masked = '.num, .sensitive';
  const visible = (el: Element) =>
    el.getClientRects().length > 0 && el.checkVisibility({ opacityProperty: true, visibilityProperty: true });
  const where = (el: Element) => {
    const parts: string[] = [];
    for (let e: Element | null = el; e && e !== document.body && parts.length < 4; e = e.parentElement) {
      const cls = typeof e.className === 'string' && e.className ? `.${e.className.trim().split(/\s+/).join('.')}` : '';
      parts.unshift(`${e.tagName.toLowerCase()}${cls}`);
    }
    return parts.join(' > ');
  };
  const words = (el: Element) => (el.textContent ?? '').match(/[A-Za-zА-Яа-яЁё]+/g) ?? [];
  // One line for each place and text, whatever its figures.
  const out = new Map<string, string>();
  const add = (line: string) => out.set(line.replace(/\d/g, '0'), line);
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    const text = n.textContent ?? '';
    if (!el || !figure.test(text) || !visible(el)) continue;
    const mask = el.closest(masked);
    if (!mask) add(`открыто: «${text}» в ${where(el)}`);
    else if (words(mask).some((w) => !unit.test(w))) add(`скрыто со словами: «${mask.textContent}» в ${where(mask)}`);
  }
  // What is said rather than shown: a hover title or an accessible name.
  for (const name of ['title', 'aria-label']) {
    for (const el of document.querySelectorAll(`[${name}]`)) {
      const said = el.getAttribute(name) ?? '';
      if (figure.test(said)) add(`${name}: «${said}» в ${where(el)}`);
    }
  }
  // A field's value, readable unless masked and away from the focus, and a list's options,
  // which the system draws unmasked.
  for (const field of document.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>('input, textarea')) {
    if (!visible(field) || !figure.test(field.value)) continue;
    if (!field.closest(masked) || field === document.activeElement) add(`поле: «${field.value}» в ${where(field)}`);
  }
  for (const select of document.querySelectorAll('select')) {
    if (!visible(select)) continue;
    for (const option of select.options) if (figure.test(option.text)) add(`пункт списка: «${option.text}» в ${where(select)}`);
  }
  for (const el of document.querySelectorAll('.num')) {
    if (visible(el) && words(el).some((w) => !unit.test(w))) add(`скрыто со словами: «${el.textContent}» в ${where(el)}`);
    // A figure that stands loose beside its words in a flex or grid line becomes an item of
    // its own, and the line's gap then opens inside the sentence ("полных — 16 )").
    const line = el.parentElement;
    const display = line ? getComputedStyle(line).display : '';
    const loose = [el.previousSibling, el.nextSibling].some(
      (n) => n?.nodeType === Node.TEXT_NODE && (n.textContent ?? '').trim() !== '',
    );
    if (line && visible(el) && /flex|grid/.test(display) && loose) add(`оторвано от слов: «${line.textContent}» в ${where(line)}`);
  }
  return [...out.values()];
}

// The world's private texts, from the directory's answer.
let names: string[] = [];

// `typed`: the fields the test typed into itself, readable as the user's own text.
async function leaks(w: WorldPage, label: string, more: string[] = [], typed: string[] = []): Promise<string[]> {
  await settled(w.backend);
  const found = [...await w.page.evaluate(leaksOnPage), ...await w.page.evaluate(readableOnPage, { texts: [...names, ...more], typed })];
  return found.map((f) => `${label}: ${f}`);
}

// The 24 April payment to an organisation known only by its account, and the statement's text.
const ROMASHKA = 'Оплата по счёту 40702810900000054321 ООО Ромашка';
const ROMASHKA_ACCOUNT = '40702810900000054321';

const sidebar = (w: WorldPage, name: string) => w.page.locator('.sidebar').getByRole('button', { name, exact: true });

describe('private mode', () => {
  it('leaves no figure readable and no word blurred on any page', async () => {
    const w = await openWorld(await world.copy(), { broker: broker() });
    await settled(w.backend);
    names = privateTexts(((await w.backend.invoke('directory', {})) as { ok: DirectoryReply }).ok);
    expect(names).toEqual(expect.arrayContaining(['Работодатель', 'ООО Работодатель', '40817810000000001001']));
    await w.page.getByRole('button', { name: 'Скрыть цифры' }).click();
    await expect.poll(() => w.page.evaluate(() => document.documentElement.hasAttribute('data-private'))).toBe(true);
    await w.page.mouse.move(1200, 790);
    const found: string[] = [];

    // The overview of the month, then of the previous one, whose figures are whole.
    found.push(...await leaks(w, 'обзор'));
    await w.page.getByRole('button', { name: 'Предыдущий период' }).click();
    found.push(...await leaks(w, 'обзор за апрель'));
    await saveScreenshots(w.page, 'privacy-overview');

    // The feed over the whole history, with an operation's card.
    await sidebar(w, 'Лента').click();
    await w.page.locator('.feed-results').waitFor();
    await settled(w.backend);
    const everything = w.page.getByRole('button', { name: 'Искать за всё время' });
    if (await everything.count()) await everything.click();
    await w.page.locator('.feed-results .list-row').first().waitFor();
    found.push(...await leaks(w, 'лента'));
    await w.page.locator('.feed-results .list-row').first().click();
    await w.page.locator('.side-panel').waitFor();
    found.push(...await leaks(w, 'карточка операции'));
    await w.page.keyboard.press('Escape');

    // The category filter on a party that stands in for a category: its name is in the list
    // and, chosen, in the closed list.
    const categoryFilter = w.page.locator('.feed-category');
    const standIn = await categoryFilter.locator('optgroup[label="По стороне"] option').first().getAttribute('value');
    expect(names).toContain(standIn);
    await categoryFilter.selectOption(standIn!);
    await expect.poll(() => categoryFilter.inputValue()).toBe(standIn);
    found.push(...await leaks(w, 'лента по стороне'));
    await saveScreenshots(w.page, 'privacy-feed-category');
    await categoryFilter.selectOption('');

    // The naming dialog of a payment, with its rule chips and the preview's samples.
    await w.page.getByRole('textbox', { name: 'Поиск операций' }).fill(ROMASHKA_ACCOUNT);
    await expect.poll(() => w.page.locator('.feed-results .list-row').count(), { timeout: 90_000 }).toBe(1);
    await w.page.locator('.feed-results .list-row').first().click();
    const card = w.page.locator('.side-panel');
    await card.locator('.panel-row', { hasText: 'Сторона' }).getByRole('button', { name: 'Назвать сторону…' }).click();
    const naming = w.page.getByRole('dialog', { name: 'Назвать сторону' });
    await naming.locator('.rule-chip').first().waitFor();
    // As it opens, its fields hold what the books gave them: the party and the account's rule.
    const searched = 'input[aria-label="Поиск операций"]';
    expect(await naming.locator('.rule-input').inputValue()).toContain(ROMASHKA_ACCOUNT);
    await naming.getByRole('button', { name: 'Отмена' }).focus();
    found.push(...await leaks(w, 'названия стороны, как открыт', [ROMASHKA, ROMASHKA_ACCOUNT, 'Ромашка'], [searched]));
    await saveScreenshots(w.page, 'privacy-naming-opened');
    await naming.getByRole('combobox', { name: 'Название стороны' }).fill('Ромашка');
    await naming.locator('.mark-preview-sample').first().waitFor();
    found.push(...await leaks(w, 'названия стороны', [ROMASHKA, ROMASHKA_ACCOUNT, 'Ромашка'], [searched, '.naming-label']));
    await saveScreenshots(w.page, 'privacy-naming');
    await w.page.keyboard.press('Escape');
    await naming.waitFor({ state: 'hidden' });

    // The category rule of the same payment, its field filled from the first suggestion.
    await card.getByRole('button', { name: 'Категория для похожих…' }).click();
    const similar = w.page.getByRole('dialog', { name: 'Категория для похожих' });
    await expect.poll(() => similar.locator('.rule-input').inputValue()).toContain(ROMASHKA_ACCOUNT);
    await similar.getByRole('button', { name: 'Отмена' }).focus();
    found.push(...await leaks(w, 'категории для похожих', [ROMASHKA, ROMASHKA_ACCOUNT], [searched]));
    await w.page.keyboard.press('Escape');
    await similar.waitFor({ state: 'hidden' });
    await w.page.keyboard.press('Escape');
    await w.page.getByRole('textbox', { name: 'Поиск операций' }).fill('');

    // Analytics with its first category open.
    await sidebar(w, 'Аналитика').click();
    await w.page.locator('.category-detail').waitFor();
    found.push(...await leaks(w, 'аналитика'));

    // The distribution's three tabs.
    await sidebar(w, 'Распределение').click();
    await w.page.locator('.dist').first().waitFor();
    const distTabs = await w.page.getByRole('tab').allTextContents();
    expect(distTabs).toEqual(['Текущая выплата', 'Прошлые выплаты', 'Параметры']);
    for (const name of distTabs) {
      await w.page.getByRole('tab', { name, exact: true }).click();
      found.push(...await leaks(w, `распределение, ${name}`));
      await saveScreenshots(w.page, `privacy-distribution-${distTabs.indexOf(name) + 1}`);
    }

    // An account with hand-entered balances, on each of its tabs.
    await w.page.locator('.account-list').getByRole('button', { name: 'Счёт alfa 2' }).click();
    await w.page.locator('.account-header').waitFor();
    await expect.poll(() => w.page.getByRole('tab', { name: /^Операции/ }).textContent(), { timeout: 30_000 })
      .toMatch(/^Операции · /);
    found.push(...await leaks(w, 'счёт'));
    await w.page.getByRole('tab', { name: /^Остатки/ }).click();
    found.push(...await leaks(w, 'счёт, остатки'));

    // Investments once linked, each tab, and a bond's panel.
    await sidebar(w, 'Инвестиции').click();
    await w.page.locator('.broker-link').waitFor();
    await w.page.getByLabel('Токен T-Invest').fill(token);
    await w.page.getByRole('button', { name: 'Подключить', exact: true }).click();
    await w.page.locator('.invest-loaded').waitFor();
    await w.page.mouse.move(1200, 790);
    for (const name of ['Облигации', 'Результат', 'Риски', 'Позиции']) {
      await w.page.getByRole('tab', { name }).click();
      found.push(...await leaks(w, `инвестиции, ${name}`));
    }
    await w.page.locator('tr[data-row-id="B1"]').click();
    await w.page.locator('.side-panel .bond-panel-name').waitFor();
    found.push(...await leaks(w, 'инвестиции, облигация'));
    await saveScreenshots(w.page, 'privacy-invest');
    await w.page.keyboard.press('Escape');

    await sidebar(w, 'Налоги').click();
    await w.page.locator('.tax').first().waitFor();
    found.push(...await leaks(w, 'налоги'));
    await saveScreenshots(w.page, 'privacy-tax');

    await sidebar(w, 'Полнота данных').click();
    await w.page.locator('.page-title', { hasText: 'Полнота данных' }).waitFor();
    found.push(...await leaks(w, 'полнота данных'));

    // The own account without statements, its name and rule filled from the group.
    await w.page.getByRole('button', { name: 'Это мой счёт без выписок…' }).first().click();
    const untracked = w.page.getByRole('dialog', { name: 'Свой счёт без выписок' });
    const rule = untracked.locator('.untracked-rule');
    await expect.poll(() => rule.inputValue()).not.toBe('');
    const filled = [await rule.inputValue(), await untracked.locator('.untracked-label').inputValue()].filter((t) => t !== '');
    await untracked.getByRole('button', { name: 'Отмена' }).focus();
    found.push(...await leaks(w, 'свой счёт без выписок', filled));
    await saveScreenshots(w.page, 'privacy-untracked');
    await w.page.keyboard.press('Escape');
    await untracked.waitFor({ state: 'hidden' });

    await sidebar(w, 'Справочник').click();
    const tabs = w.page.getByRole('tab');
    await tabs.first().waitFor();
    // Each tab by its place: in private mode its count reads «скрыто».
    for (const [i, name] of (await tabs.allTextContents()).entries()) {
      await tabs.nth(i).click();
      found.push(...await leaks(w, `справочник, ${name}`));
    }

    expect(found).toEqual([]);
  });

  it('leaves no count of statements readable, on screen or to a screen reader', async () => {
    const w = await openWorld(world.dir);
    await sidebar(w, 'Выписки').click();
    await w.page.locator('.recent-card').waitFor();
    await settled(w.backend);
    const more = w.page.locator('.recent-more');
    expect(await more.textContent()).toBe('Показать все · 128 выписок');
    await w.page.getByRole('button', { name: 'Скрыть цифры' }).click();
    // The count is blurred, and a screen reader hears «скрыто» in its place.
    const button = w.page.getByRole('button', { name: 'Показать все · скрыто выписок' });
    await button.waitFor();
    const count = more.locator('.num');
    expect(await count.evaluate((e) => getComputedStyle(e).filter)).toBe('blur(6px)');
    expect(await count.evaluate((e) => getComputedStyle(e, '::before').content)).toBe('"128" / ""');
    // In the tree of the whole page no count of statements, neither the button's nor the header's.
    const tree = await w.page.locator('body').ariaSnapshot();
    expect(tree).toContain('button "Показать все · скрыто выписок"');
    expect(tree.match(/\d+\s*выпис/g)).toBeNull();
    await saveScreenshots(w.page, 'privacy-statements');
    // Off again, the count is back as it was.
    await w.page.getByRole('button', { name: 'Показать цифры' }).click();
    await w.page.getByRole('button', { name: 'Показать все · 128 выписок' }).waitFor();
    expect(await more.textContent()).toBe('Показать все · 128 выписок');
  });
});
