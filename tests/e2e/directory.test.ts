// The directory on the small world with the outside agent's proposals, as of 5 May 2025.
import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { privateTexts, readableOnPage, type DirectoryReply } from './privateTexts';
import { openWorld, saveScreenshots, settled, sharedWorld, worldToday, type WorldPage } from './screens';

const world = sharedWorld('small', [], worldToday, { agent: true });

const NB = '\u00a0';
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`);

async function openDirectory(dir: string): Promise<WorldPage> {
  const w = await openWorld(dir);
  await w.page.locator('.sidebar').getByRole('button', { name: 'Справочник' }).click();
  await w.page.getByRole('tablist', { name: 'Разделы справочника' }).waitFor();
  await settled(w.backend);
  return w;
}

const tab = (w: WorldPage, name: RegExp | string) => w.page.getByRole('tab', { name });
const edits = (w: WorldPage, from: number) =>
  w.backend.calls.slice(from).filter((c) => c.name === 'registry_edit').map((c) => (c.args as { edit: unknown }).edit);
const notice = (w: WorldPage) => w.page.locator('.notice-text');
const account = (w: WorldPage, name: string) =>
  w.page.locator('.directory-account').filter({ has: w.page.locator('.inline-edit-value', { hasText: name }) });
const category = (w: WorldPage, name: string) => w.page.locator(`.directory-category[data-category="${name}"]`);

// A text as the page draws it, also a private one that private mode draws from `data-shown`.
const drawn = (l: Locator) =>
  l.evaluate((e) => e.textContent || [...e.querySelectorAll('[data-shown]')].map((x) => x.getAttribute('data-shown')).join(''));

// By its label as drawn: in private mode a party's button is named «скрыто».
async function openParty(w: WorldPage, label: string): Promise<Locator> {
  await tab(w, /^Стороны/).click();
  await w.page.locator('.directory-list .directory-party-label').filter({ hasText: new RegExp(`^${label}$`) }).click();
  const panel = w.page.locator('.side-panel');
  await expect.poll(() => drawn(panel.locator('.side-panel-header .inline-edit-value'))).toBe(label);
  return panel;
}

describe('directory screen', () => {
  it('counts the tabs and shows accounts by bank with their aliases and archive refusals', async () => {
    const w = await openDirectory(world.dir);
    expect(await w.page.getByRole('tab').allTextContents()).toEqual([
      'Счета · 8', 'Стороны · 34', 'Категории · 35', 'Карты · 2', 'Разметки файлов · 0', 'Предложения агента · 3',
    ]);
    expect(await tab(w, 'Счета · 8').getAttribute('aria-selected')).toBe('true');

    const reply = (await w.backend.invoke('directory', {})) as { ok: DirectoryReply };
    const banks = [...new Set(reply.ok.accounts.map((a) => a.bank_name))];
    expect(banks).toHaveLength(6);
    expect(await w.page.locator('.directory-section-title').allTextContents()).toEqual(banks);

    const alfa = account(w, 'Счёт alfa 2');
    expect(await alfa.locator('.directory-contract .directory-dim').textContent()).toBe('счёт физлица · 443 операции, по 30.04.2025');
    const chip = alfa.locator('.alias-chip');
    expect(await chip.locator('.pattern-text').textContent()).toBe('текст содержит: Счёт alfa 2 шаблон');
    await chip.getByRole('button', { name: 'шаблон' }).click();
    expect(await chip.locator('code').textContent()).toBe('re:Счёт alfa 2\\b');
    await chip.getByRole('button', { name: 'словами' }).click();
    expect(await chip.locator('code').count()).toBe(0);

    const archive = alfa.getByRole('button', { name: /^В архив нельзя\. / });
    expect(await archive.isDisabled()).toBe(true);
    const refusal = (await archive.getAttribute('aria-label'))!.replace('В архив нельзя. ', '');
    expect(refusal).toMatch(/^В архив убирается только пустой счёт, а на нём сейчас .+₽\. Переведите остаток/);
    await archive.hover({ force: true });
    const tip = w.page.locator('.tip');
    await expect.poll(() => tip.locator('.tip-text').textContent()).toBe(refusal);
    expect(await tip.locator('.tip-title').textContent()).toBe('В архив');
    const from = w.backend.calls.length;
    await archive.click({ force: true });
    await settled(w.backend);
    expect(edits(w, from)).toEqual([]);

    await w.page.mouse.move(0, 0);
    await expect.poll(() => tip.count()).toBe(0);
    await saveScreenshots(w.page, 'directory');
  });

  it('hides in private mode every label, alias, number and holder on each tab and in a party\'s panel', async () => {
    const w = await openDirectory(world.dir);
    const reply = (await w.backend.invoke('directory', {})) as { ok: DirectoryReply };
    const texts = privateTexts(reply.ok);
    // The world's own: the owner, a shop's alias, a card's holder, an account's number.
    expect(texts).toEqual(expect.arrayContaining(['Работодатель', 'ООО Работодатель', 'SHOP001', 'МАГАЗИН 1', '40817810000000001001', 'Анна']));
    expect(reply.ok.cards.length).toBeGreaterThan(0);
    await w.page.getByRole('button', { name: 'Скрыть цифры' }).click();
    await expect.poll(() => w.page.evaluate(() => document.documentElement.hasAttribute('data-private'))).toBe(true);
    await w.page.mouse.move(1200, 790);

    const found: string[] = [];
    // Each tab by its place: in private mode its count reads «скрыто».
    const tabs = await w.page.getByRole('tab').allTextContents();
    expect(tabs).toHaveLength(6);
    for (const [i, name] of tabs.entries()) {
      await w.page.getByRole('tab').nth(i).click();
      await settled(w.backend);
      found.push(...(await w.page.evaluate(readableOnPage, { texts })).map((f) => `${name}: ${f}`));
      await saveScreenshots(w.page, `directory-private-tab${i + 1}`);
    }
    const panel = await openParty(w, 'Магазин 1');
    await panel.locator('.alias-chip').first().waitFor();
    found.push(...(await w.page.evaluate(readableOnPage, { texts })).map((f) => `Магазин 1: ${f}`));
    await w.page.mouse.move(1200, 790);
    await saveScreenshots(w.page, 'directory-private');
    expect(found).toEqual([]);
  });

  it('reads system categories and their rules in words', async () => {
    const w = await openDirectory(world.dir);
    await tab(w, /^Категории/).click();
    const cash = category(w, 'Наличные');
    expect(await cash.locator('.badge').textContent()).toBe('системная');
    expect(await cash.getByRole('combobox', { name: 'Вид категории' }).isDisabled()).toBe(true);
    expect(await cash.getByRole('button', { name: 'Удалить категорию' }).count()).toBe(0);
    expect(await cash.locator('.alias-chip .pattern-text > span').first().textContent()).toBe(
      'текст содержит: Снятие наличных, выдача наличных, код точки 6011',
    );
    const supermarkets = category(w, 'Супермаркеты').locator('.alias-chip .pattern-text > span');
    expect(await supermarkets.allTextContents()).toContain('текст содержит: PYATEROCHKA, ПЯТЕРОЧКА, MAGNIT … ещё 18');
    const own = category(w, 'Свой перевод');
    expect(await own.locator('.directory-category-side').textContent()).toBe('без пары');
    expect(await own.getByRole('combobox').count()).toBe(0);
    expect(await w.page.locator('.directory-section-title').allTextContents()).toEqual(['Трата', 'Доход', 'Возврат', 'Вне итогов']);
    await saveScreenshots(w.page, 'directory-categories');
  });

  it('makes the employer a payout source and sends only changed pay days', async () => {
    const w = await openDirectory(await world.copy());
    const panel = await openParty(w, 'Работодатель');
    const reply = (await w.backend.invoke('directory', {})) as { ok: DirectoryReply };
    const id = reply.ok.parties.find((p) => p.label === 'Работодатель')!.id;

    let from = w.backend.calls.length;
    await panel.getByRole('combobox', { name: 'Распределение' }).selectOption({ label: 'распределять' });
    await expect.poll(() => edits(w, from)).toEqual([{ op: 'set_source', party: id, distribute: true, days: '' }]);

    const days = panel.getByRole('textbox', { name: 'Дни выплат' });
    await days.waitFor();
    expect(await days.getAttribute('placeholder')).toBe('обычные дни выплат: 5, 20');
    from = w.backend.calls.length;
    await days.fill('5, 20');
    await days.press('Enter');
    await expect.poll(() => edits(w, from)).toEqual([{ op: 'set_source', party: id, distribute: true, days: '5, 20' }]);
    const row = w.page.locator('.directory-party').filter({ has: w.page.getByRole('button', { name: 'Работодатель', exact: true }) });
    await expect.poll(() => row.locator('.badge', { hasText: 'распределять' }).textContent()).toBe('распределять · 5, 20');
    await settled(w.backend);

    from = w.backend.calls.length;
    await days.fill('5, 20');
    await days.press('Enter');
    await settled(w.backend);
    expect(edits(w, from)).toEqual([]);

    await days.fill('5, 25');
    await days.press('Enter');
    await expect.poll(() => edits(w, from)).toEqual([{ op: 'set_source', party: id, distribute: true, days: '5, 25' }]);
    await expect.poll(() => row.locator('.badge', { hasText: 'распределять' }).textContent()).toBe('распределять · 5, 25');

    await days.fill('32');
    await days.press('Enter');
    await expect.poll(() => w.page.locator('.error-block').textContent()).toBe('день выплаты 1–31: 32');
    await w.page.mouse.move(0, 0);
    await saveScreenshots(w.page, 'directory-party');
  });

  it('undoes a deleted alias and adds and deletes a card', async () => {
    const w = await openDirectory(await world.copy());
    const panel = await openParty(w, 'Магазин 1');
    const chip = panel.locator('.alias-chip', { hasText: 'SHOP001' });
    await chip.getByRole('button', { name: 'Удалить другое имя в выписках' }).click();
    await expect.poll(() => notice(w).textContent()).toBe('Имя в выписках удалено · у «Магазин 1»');
    await notice(w).hover(); // holds its time until the undo
    await expect.poll(() => chip.count()).toBe(0);
    await w.page.locator('.notice').getByRole('button', { name: 'Отменить' }).click();
    await expect.poll(() => notice(w).textContent()).toBe('Отменено');
    await expect.poll(() => chip.count()).toBe(1);

    await tab(w, /^Карты/).click();
    await w.page.getByPlaceholder('4 цифры').fill('5678');
    await w.page.getByPlaceholder('Чья карта, например «Жена»').fill('Жена');
    await w.page.getByRole('button', { name: 'Добавить' }).click();
    const card = w.page.locator('.directory-card[data-card="5678"]');
    await expect.poll(() => card.locator('.inline-edit-value').textContent()).toBe('Жена');
    expect(await card.locator('.directory-card-number').textContent()).toBe('…5678');
    expect(await tab(w, /^Карты/).textContent()).toBe('Карты · 3');
    expect(await w.page.getByPlaceholder('4 цифры').inputValue()).toBe('');

    const remove = card.getByRole('button', { name: 'Удалить карту' });
    await remove.click();
    await remove.click();
    await expect.poll(() => notice(w).textContent()).toBe('Карта удалена · …5678');
    await expect.poll(() => card.count()).toBe(0);
    expect(await tab(w, /^Карты/).textContent()).toBe('Карты · 2');
  });

  it('shows the agent\'s proposals with their notes as text and applies one', async () => {
    const w = await openDirectory(await world.copy());
    let alerted = false;
    w.page.on('dialog', (d) => {
      alerted = true;
      void d.dismiss();
    });
    await tab(w, /^Предложения агента/).click();
    const cards = w.page.locator('.directory-proposal');
    expect(await cards.count()).toBe(3);

    const rule = cards.nth(0);
    expect(await rule.locator('.directory-proposal-title').textContent()).toBe('Правило ООО Ромашка → Супермаркеты');
    expect(await rule.locator('.directory-proposal-note').textContent()).toBe('Агент: <img src=x onerror=alert(1)>');
    expect(await w.page.locator('.directory-screen img').count()).toBe(0);
    expect(await rule.locator('.rule-effect-head').textContent()).toBe(text('Сменит категорию у 26 операций'));

    const gone = cards.nth(2);
    expect(await gone.locator('.directory-proposal-when').textContent()).toBe(
      'операции больше нет в базе — выписку перечитали · предложено 01.01.2024',
    );
    expect(await gone.locator('.rule-effect').count()).toBe(0);
    expect(await gone.getByRole('button', { name: 'Применить' }).isDisabled()).toBe(true);
    await saveScreenshots(w.page, 'directory-proposals');

    await rule.getByRole('button', { name: 'Применить' }).click();
    await expect.poll(() => notice(w).textContent()).toBe('Предложение применено · категория сменилась у 26 операций');
    await expect.poll(() => tab(w, /^Предложения агента/).textContent()).toBe('Предложения агента · 2');
    expect(await cards.count()).toBe(2);
    expect(alerted).toBe(false);
  });
});
