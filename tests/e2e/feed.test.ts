// The feed and the operation card on the small world as of 5 May 2025 (May itself is empty),
// and the whole history of the large world.
import path from 'node:path';
import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { CallRecord } from './backend';
import { refusing, type Refusing } from './refusing';
import { openWorld, outputDir, saveScreenshots, settled, sharedWorld, type WorldChoice, type WorldPage } from './screens';

const world = sharedWorld('small');
const LARGE_TODAY = '2029-01-10';
const large = sharedWorld('large', [], LARGE_TODAY);

const NB = '\u00a0';
// Figures are written with no-break spaces: inside numbers, before "₽" and after "≈".
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`).replace(/≈ /g, `≈${NB}`);

const ROMASHKA = 'Оплата по счёту 40702810900000054321 ООО Ромашка';
const ROMASHKA_ID = 2599;
const SUPERMARKETS = 14;

async function openFeed(dir: string, choice: WorldChoice = {}): Promise<WorldPage> {
  const w = await openWorld(dir, choice);
  await w.page.locator('.sidebar').getByRole('button', { name: 'Лента' }).click();
  await w.page.locator('.feed-results').waitFor();
  await expect.poll(() => w.page.locator('.feed-results .loading').count(), { timeout: 90_000 }).toBe(0);
  await settled(w.backend);
  return w;
}

const since = (w: WorldPage, from: number, name: string): CallRecord[] => w.backend.calls.slice(from).filter((c) => c.name === name);
const lastQuery = (w: WorldPage) => (w.backend.calls.filter((c) => c.name === 'operations').at(-1)?.args as { query: unknown }).query;
const edits = (w: WorldPage, from: number) => since(w, from, 'registry_edit').map((c) => (c.args as { edit: unknown }).edit);
const subtitle = (w: WorldPage) => w.page.locator('.page-subtitle').textContent();
const group = (w: WorldPage, name: string) => w.page.getByRole('radiogroup', { name: 'Группа операций' }).getByRole('radio', { name });
const search = (w: WorldPage) => w.page.getByRole('textbox', { name: 'Поиск операций' });
const notice = (w: WorldPage) => w.page.locator('.notice-text');

describe('feed screen', () => {
  it('offers the whole history for an empty month, pages by 300 and narrows by group and account', async () => {
    const w = await openFeed(world.dir);
    expect(lastQuery(w)).toEqual({ start: '2025-05-01', end: '2025-05-05', limit: 300 });
    const empty = w.page.locator('.empty-state');
    expect(await empty.locator('.empty-state-title').textContent()).toBe('Ничего не найдено');
    expect(await empty.locator('.empty-state-text').textContent()).toBe('За выбранный период операций нет.');

    // Blanks are no search and no filter: nothing is sent and nothing to reset.
    let from = w.backend.calls.length;
    await search(w).pressSequentially('   ');
    await w.page.waitForTimeout(600);
    await settled(w.backend);
    expect(since(w, from, 'operations')).toEqual([]);
    expect(await empty.getByRole('button').allTextContents()).toEqual(['Искать за всё время']);
    await search(w).fill('');

    await empty.getByRole('button', { name: 'Искать за всё время' }).click();
    await expect.poll(() => lastQuery(w)).toEqual({ start: '2024-01-01', end: '2025-05-05', limit: 300 });
    const more = w.page.locator('.feed-more button');
    await expect.poll(() => more.textContent()).toBe(text('Показать ещё · осталось 2 433'));
    expect(await subtitle(w)).toBe(text('2 733 операции'));
    expect(await w.page.locator('.feed-results .list-row').count()).toBe(300);

    await more.click();
    await expect.poll(() => more.textContent()).toBe(text('Показать ещё · осталось 2 133'));
    expect(lastQuery(w)).toMatchObject({ limit: 600 });

    // A new question starts from the first page again.
    await group(w, 'Траты').click();
    await expect.poll(() => subtitle(w)).toBe(text('2 455 операций · ≈ −5 769 920 ₽'));
    expect(lastQuery(w)).toEqual({ start: '2024-01-01', end: '2025-05-05', group: 'трата', limit: 300 });

    await group(w, 'Все').click();
    await w.page.getByRole('combobox', { name: 'Счёт' }).selectOption({ label: 'Альфа-Банк · Счёт alfa 2' });
    await expect.poll(() => subtitle(w)).toBe(text('443 операции · траты −921 034 ₽ · поступления +61 233 ₽'));
    expect(lastQuery(w)).toEqual({ start: '2024-01-01', end: '2025-05-05', account: 'alfa/schet-2', limit: 300 });
  });

  it('sends one settled, trimmed search and lets a category replace the group', async () => {
    const w = await openFeed(world.dir);
    await w.page.getByRole('button', { name: 'Искать за всё время' }).click();
    await expect.poll(() => w.page.locator('.feed-more').count()).toBe(1);
    await settled(w.backend);

    const from = w.backend.calls.length;
    // Typed inside the page in one go and timed by the page's clock, so that a busy machine
    // can neither stretch the pauses between keystrokes nor blur the wait.
    const lastChange = await search(w).evaluate((input: HTMLInputElement, typing: string) => {
      const page = window as unknown as Record<string, unknown>;
      const forward = page.__korvelinStand as (cmd: string, args: unknown) => Promise<unknown>;
      const sent: number[] = [];
      page.__feedSent = sent;
      page.__korvelinStand = (cmd: string, args: unknown) => {
        if (cmd === 'operations') sent.push(performance.now());
        return forward(cmd, args);
      };
      for (let i = 1; i <= typing.length; i++) {
        input.value = typing.slice(0, i);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }
      return performance.now();
    }, '  ромашка ');
    await expect.poll(() => since(w, from, 'operations').length).toBe(1);
    await settled(w.backend);
    expect(since(w, from, 'operations').map((c) => c.args)).toEqual([
      { query: { start: '2024-01-01', end: '2025-05-05', text: 'ромашка', limit: 300 } },
    ]);
    const sent = await w.page.evaluate(() => (window as unknown as { __feedSent: number[] }).__feedSent);
    expect(sent).toHaveLength(1);
    const wait = sent[0]! - lastChange;
    expect(wait).toBeGreaterThanOrEqual(245);
    expect(wait).toBeLessThan(3000);
    expect(await subtitle(w)).toMatch(/^26 операций · /);

    await search(w).fill('');
    await group(w, 'Траты').click();
    await w.page.getByRole('combobox', { name: 'Категория' }).selectOption({ label: 'Супермаркеты' });
    await expect.poll(() => group(w, 'Все').getAttribute('aria-checked')).toBe('true');
    await expect.poll(() => lastQuery(w)).toEqual({ start: '2024-01-01', end: '2025-05-05', category: 'Супермаркеты', limit: 300 });
  });

  it('keeps the card on Escape in a filled search and gives the focus back to the row on closing', async () => {
    const w = await openFeed(world.dir);
    await w.page.getByRole('button', { name: 'Предыдущий период' }).click();
    const row = w.page.locator('.feed-results .list-row', { hasText: ROMASHKA }).first();
    await row.click();
    const panel = w.page.locator('.side-panel');
    await panel.waitFor();
    expect(await panel.locator('.op-card-title').textContent()).toBe(ROMASHKA);

    await search(w).fill('ромашка');
    await search(w).press('Escape');
    expect(await search(w).inputValue()).toBe('');
    expect(await panel.count()).toBe(1);

    await panel.getByRole('button', { name: 'Закрыть' }).click();
    expect(await panel.count()).toBe(0);
    await expect.poll(() => w.page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.rowId)).toBe(String(ROMASHKA_ID));
  });
});

describe('the days of a chosen period', () => {
  it('read and take the day first on a bare system\'s locale', async () => {
    const w = await openFeed(world.dir, { lang: 'C.UTF-8' });
    await w.page.getByRole('radiogroup', { name: 'Вид периода' }).getByRole('radio', { name: 'Даты', exact: true }).click();
    const first = w.page.getByRole('textbox', { name: 'Первый день' });
    const last = w.page.getByRole('textbox', { name: 'Последний день' });
    expect([await first.inputValue(), await last.inputValue()]).toEqual(['01.05.2025', '05.05.2025']);
    await first.fill('01.03.2025');
    await expect.poll(() => lastQuery(w)).toEqual({ start: '2025-03-01', end: '2025-05-05', limit: 300 });
    await last.fill('31.03.2025');
    await expect.poll(() => lastQuery(w)).toEqual({ start: '2025-03-01', end: '2025-03-31', limit: 300 });
    await settled(w.backend);

    // A day that is none, or after today, is refused with its reason and changes nothing;
    // it stays as typed, and the field says which day it keeps.
    const from = w.backend.calls.length;
    for (const [typed, said] of [['32.03.2025', 'Нет такого дня — оставлен 31.03.2025'], ['06.05.2025', 'Не позже 05.05.2025 — оставлен 31.03.2025']] as const) {
      await last.fill(typed);
      await last.blur();
      expect(await w.page.locator('.period-dates .day-field-problem').textContent(), typed).toBe(said);
      expect(await last.inputValue(), typed).toBe(typed);
    }
    await settled(w.backend);
    expect(since(w, from, 'operations')).toEqual([]);
    await w.page.mouse.move(1200, 790);
    await saveScreenshots(w.page, 'feed-dates');
  });

  it('say only what is true: nothing while a day is typed, the day kept when left wrong, an ISO day taken and a day written day first', async () => {
    const w = await openFeed(world.dir, { lang: 'C.UTF-8' });
    await w.page.getByRole('radiogroup', { name: 'Вид периода' }).getByRole('radio', { name: 'Даты', exact: true }).click();
    const first = w.page.getByRole('textbox', { name: 'Первый день' });
    const problem = w.page.locator('.period-dates .day-field-problem');
    const shown = async () => [await first.inputValue(), await problem.count() === 0 ? null : await problem.textContent()];

    // Typed key by key, a day is not called wrong before it is whole.
    await first.selectText();
    await first.press('Backspace');
    await first.pressSequentially('01.03.20');
    expect(await shown()).toEqual(['01.03.20', null]);
    expect(await first.getAttribute('aria-invalid')).toBe('false');
    await first.pressSequentially('25');
    await expect.poll(() => lastQuery(w)).toEqual({ start: '2025-03-01', end: '2025-05-05', limit: 300 });
    await settled(w.backend);

    // Left with no such day: the text stays to be mended, and the field says what it keeps.
    const from = w.backend.calls.length;
    await first.fill('31.02.2025');
    await first.blur();
    expect(await shown()).toEqual(['31.02.2025', 'Нет такого дня — оставлен 01.03.2025']);
    expect(await first.getAttribute('aria-invalid')).toBe('true');
    await w.page.mouse.move(1200, 790);
    await saveScreenshots(w.page, 'feed-dates-kept');
    await settled(w.backend);
    expect(since(w, from, 'operations')).toEqual([]);

    // A day pasted from elsewhere as "ГГГГ-ММ-ДД" is taken, and written day first once left.
    await first.focus();
    await first.selectText();
    await w.page.keyboard.insertText('2025-03-15');
    await expect.poll(() => lastQuery(w)).toEqual({ start: '2025-03-15', end: '2025-05-05', limit: 300 });
    expect(await shown()).toEqual(['2025-03-15', null]);
    await first.blur();
    expect(await shown()).toEqual(['15.03.2025', null]);

    // A day typed short is taken as typed and written whole once left.
    await first.fill('5.3.2025');
    await expect.poll(() => lastQuery(w)).toEqual({ start: '2025-03-05', end: '2025-05-05', limit: 300 });
    expect(await shown()).toEqual(['5.3.2025', null]);
    await first.blur();
    expect(await shown()).toEqual(['05.03.2025', null]);
  });
});

describe('fit', () => {
  it('shows the whole search placeholder, a cut title whole on hover and the naming entry in line with the rows', async () => {
    const w = await openFeed(world.dir);
    // The placeholder's own width against the room the field leaves for it.
    const placeholderRoom = () => search(w).evaluate((input: HTMLInputElement) => {
      const style = getComputedStyle(input);
      const probe = document.createElement('span');
      probe.style.font = style.font;
      probe.style.letterSpacing = style.letterSpacing;
      probe.style.whiteSpace = 'pre';
      probe.style.position = 'absolute';
      probe.textContent = input.placeholder;
      document.body.append(probe);
      const needed = probe.getBoundingClientRect().width;
      probe.remove();
      const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return { placeholder: input.placeholder, fits: needed <= room };
    });
    for (const width of [1280, 1000, 700]) {
      await w.page.setViewportSize({ width, height: 800 });
      expect(await placeholderRoom(), `${width} px`).toEqual({ placeholder: 'Текст, сторона, категория или сумма', fits: true });
    }

    // With the card open beside it, a title cut by the row's width shows its whole text on
    // hover; one that fits shows none.
    await w.page.setViewportSize({ width: 900, height: 800 });
    await w.page.getByRole('button', { name: 'Предыдущий период' }).click();
    const romashka = w.page.locator('.feed-results .list-row', { hasText: ROMASHKA }).first();
    await romashka.click();
    const panel = w.page.locator('.side-panel');
    await panel.waitFor();
    await settled(w.backend);
    const titles = w.page.locator('.feed-results .list-row-title');
    const cut = romashka.locator('.list-row-title');
    expect(await cut.evaluate((t) => t.scrollWidth > t.clientWidth)).toBe(true);
    await cut.hover();
    expect(await cut.getAttribute('title')).toBe(ROMASHKA);
    const fitAt = await titles.evaluateAll((ts) => ts.findIndex((t) => t.scrollWidth <= t.clientWidth));
    await titles.nth(fitAt).scrollIntoViewIfNeeded();
    await titles.nth(fitAt).hover();
    expect(await titles.nth(fitAt).getAttribute('title')).toBeNull();

    // "Назвать сторону…" under the card's rows starts where their labels start.
    const naming = panel.getByRole('button', { name: 'Назвать сторону…' }).last();
    const lefts = await panel.evaluate((p) => {
      const label = p.querySelector('.panel-row-label')!.getBoundingClientRect().left;
      const button = p.querySelector('.naming-slot-action')!;
      const icon = button.querySelector('svg')!.getBoundingClientRect().left;
      return { label, icon };
    });
    expect(await naming.isVisible()).toBe(true);
    // Within the button's own border.
    expect(Math.abs(lefts.icon - lefts.label)).toBeLessThanOrEqual(2);
    await w.page.mouse.move(450, 790);
    for (const scheme of ['light', 'dark'] as const) {
      await w.page.emulateMedia({ colorScheme: scheme });
      await panel.screenshot({ path: path.join(outputDir, `feed-card-${scheme}.png`), animations: 'disabled' });
    }
    await w.page.emulateMedia({ colorScheme: null });
  });
});

// «Тип у банка» on the card, for each kind the small world's statements give.
const kindCaptions: Record<string, string> = {
  card_purchase: 'оплата картой',
  conversion: 'обмен валюты',
  fee: 'комиссия',
  interest: 'проценты',
  refund: 'возврат покупки',
  sbp_in: 'входящий перевод по СБП',
  transfer_in: 'входящий перевод',
  transfer_out: 'исходящий перевод',
};

describe('operation card of each kind', () => {
  it('names the bank\'s kind of the operation in Russian', async () => {
    const w = await openFeed(world.dir);
    const reply = (await w.backend.invoke('operations', { query: { start: '2024-01-01', end: '2025-05-05', limit: 100_000 } })) as {
      ok: { total: number; items: Array<{ id: number; kind: string; description: string }> };
    };
    const ops = reply.ok.items;
    expect(ops).toHaveLength(reply.ok.total);
    // Per kind its operations, and the one whose text the fewest others share, to search for.
    const uses = new Map<string, number>();
    for (const op of ops) uses.set(op.description, (uses.get(op.description) ?? 0) + 1);
    const ofKind = new Map<string, { ids: Set<string>; description: string }>();
    for (const op of ops) {
      if (op.kind === '') continue;
      const kind = ofKind.get(op.kind) ?? { ids: new Set<string>(), description: op.description };
      kind.ids.add(String(op.id));
      if (uses.get(op.description)! < uses.get(kind.description)!) kind.description = op.description;
      ofKind.set(op.kind, kind);
    }
    expect([...ofKind.keys()].sort()).toEqual(Object.keys(kindCaptions));

    await w.page.locator('.empty-state').getByRole('button', { name: 'Искать за всё время' }).click();
    const panel = w.page.locator('.side-panel');
    const kindRow = () => panel.locator('.panel-row').evaluateAll((rows) =>
      rows.filter((r) => r.firstElementChild?.textContent === 'Тип у банка').map((r) => r.lastElementChild?.textContent));
    const shown: Record<string, unknown> = {};
    for (const [kind, { ids, description }] of ofKind) {
      await search(w).fill(description);
      await expect.poll(() => lastQuery(w)).toMatchObject({ text: description });
      await settled(w.backend, 500);
      const rows = w.page.locator('.feed-results .list-row');
      const id = await rows.evaluateAll((rs, want) =>
        rs.map((r) => (r as HTMLElement).dataset.rowId ?? '').find((i) => want.includes(i)), [...ids]);
      expect(id, `${kind}: ${description}`).toBeDefined();
      await w.page.locator(`.feed-results .list-row[data-row-id="${id}"]`).click();
      await expect.poll(() => panel.locator('.op-card-title').count()).toBe(1);
      await settled(w.backend);
      shown[kind] = (await kindRow())[0];
      if (kind === 'sbp_in') {
        await w.page.mouse.move(450, 790);
        await saveScreenshots(w.page, 'card-kind');
      }
      await panel.getByRole('button', { name: 'Закрыть' }).click();
      await expect.poll(() => panel.count()).toBe(0);
    }
    expect(shown).toEqual(kindCaptions);
  });
});

// The card of the 24 April payment, found in April.
async function openRomashka(choice: WorldChoice = {}): Promise<{ w: WorldPage; panel: Locator }> {
  const w = await openFeed(await world.copy(), choice);
  await w.page.getByRole('button', { name: 'Предыдущий период' }).click();
  await search(w).fill('40702810900000054321');
  const row = w.page.locator('.feed-results .list-row', { hasText: ROMASHKA }).first();
  await expect.poll(() => w.page.locator('.feed-results .list-row').count()).toBe(1);
  await row.click();
  const panel = w.page.locator('.side-panel');
  await panel.locator('.category-choice select option').nth(3).waitFor({ state: 'attached' });
  await settled(w.backend);
  return { w, panel };
}

const cardSelect = (panel: Locator) => panel.locator('.category-choice select');

describe('operation card', () => {
  it('previews a rule for similar operations and adds it', async () => {
    const { w, panel } = await openRomashka();
    expect(await panel.locator('.panel-row').evaluateAll((rows) => rows.map((r) => r.firstElementChild?.textContent))).toEqual([
      'Дата', 'Счёт', 'Категория', 'Сторона', 'Текст выписки', 'Тип у банка',
    ]);
    await panel.getByRole('button', { name: 'Категория для похожих…' }).click();
    const dialog = w.page.getByRole('dialog', { name: 'Категория для похожих' });
    const rule = dialog.getByRole('textbox', { name: 'Правило' });
    await expect.poll(() => rule.inputValue()).toBe('40702810900000054321');
    expect(await dialog.locator('.rule-chip').allTextContents()).toEqual([
      'счёт получателя: 40702810900000054321', `текст: ${ROMASHKA}`,
    ]);
    // The card's own category and the suggested rule are previewed first.
    await expect.poll(() => since(w, 0, 'category_rule_preview').length).toBe(1);
    await dialog.locator('.rule-effect').waitFor();
    await settled(w.backend);

    const from = w.backend.calls.length;
    // Taken before the choice, so the wait measured from it is never shorter than the real one.
    const choosing = performance.now();
    await dialog.getByRole('combobox', { name: 'Категория' }).selectOption({ label: 'Супермаркеты' });
    expect(await dialog.locator('.change-line').textContent()).toBe('Эта операция: Прочее→Супермаркеты');
    await expect.poll(() => since(w, from, 'category_rule_preview').length).toBe(1);
    await settled(w.backend, 500);
    const previews = since(w, from, 'category_rule_preview');
    expect(previews.map((c) => c.args)).toEqual([{ category: SUPERMARKETS, pattern: '40702810900000054321' }]);
    expect(previews[0]!.start - choosing).toBeGreaterThanOrEqual(300);

    const effect = dialog.locator('.rule-effect');
    expect(await effect.locator('.rule-effect-head').textContent()).toBe('Сменит категорию у 26 операций');
    expect(await effect.locator('.rule-change:not(.rule-change-more)').count()).toBe(5);
    expect(await effect.locator('.rule-change-more').textContent()).toBe('и ещё 21');
    expect(await effect.locator('.rule-change').first().locator('.rule-change-move').textContent()).toBe('Прочее → Супермаркеты');
    await saveScreenshots(w.page, 'card-rule');

    await dialog.getByRole('button', { name: 'Добавить правило' }).click();
    await expect.poll(() => notice(w).textContent()).toBe('Правило добавлено · категория сменилась у 26 операций');
    expect(await dialog.count()).toBe(0);
    expect(edits(w, from)).toEqual([{ op: 'add_category_rule', category: SUPERMARKETS, pattern: '40702810900000054321' }]);
  });

  it('chooses by hand, creates a category on the spot and undoes it back to the earlier choice', async () => {
    const { w, panel } = await openRomashka();
    let from = w.backend.calls.length;
    await cardSelect(panel).selectOption({ label: 'Супермаркеты' });
    await expect.poll(() => panel.locator('.category-choice-mark').textContent()).toBe('выбрано вручную · по правилам');
    expect(edits(w, from)).toEqual([{ op: 'set_op_category', operation: ROMASHKA_ID, category: SUPERMARKETS }]);
    expect(await notice(w).count()).toBe(0);
    await settled(w.backend);

    from = w.backend.calls.length;
    await cardSelect(panel).selectOption({ label: '+ Новая категория…' });
    const dialog = w.page.getByRole('dialog', { name: 'Новая категория' });
    await dialog.waitFor();
    expect(await cardSelect(panel).inputValue()).toBe(String(SUPERMARKETS));
    await dialog.getByRole('textbox', { name: 'Название' }).fill('Дача');
    await dialog.getByRole('button', { name: 'Создать и выбрать' }).click();
    await expect.poll(() => notice(w).textContent()).toBe('Категория создана · «Дача» выбрана у операции');
    await notice(w).hover(); // holds its time until the undo
    const made = edits(w, from);
    expect(made[0]).toEqual({ op: 'add_category', name: 'Дача', kind: 'spending' });
    const dacha = (made[1] as { category: number }).category;
    expect(made).toEqual([made[0], { op: 'set_op_category', operation: ROMASHKA_ID, category: dacha }]);
    await expect.poll(() => cardSelect(panel).locator('option:checked').textContent()).toBe('Дача');

    from = w.backend.calls.length;
    await w.page.getByRole('button', { name: 'Отменить' }).click();
    await expect.poll(() => notice(w).textContent()).toBe('Отменено');
    expect(edits(w, from)).toEqual([
      { op: 'delete_category', id: dacha },
      { op: 'set_op_category', operation: ROMASHKA_ID, category: SUPERMARKETS },
    ]);
    await expect.poll(() => cardSelect(panel).locator('option:checked').textContent()).toBe('Прочее');
  });

  it('retries a refused choice of a new category without making it twice', async () => {
    let stand!: Refusing;
    const { w, panel } = await openRomashka({ through: (s) => (stand = refusing(s)) });
    stand.refuseOnce('set_op_category', 'база занята другой программой');
    const from = w.backend.calls.length;
    await cardSelect(panel).selectOption({ label: '+ Новая категория…' });
    const dialog = w.page.getByRole('dialog', { name: 'Новая категория' });
    await dialog.getByRole('textbox', { name: 'Название' }).fill('Дача');
    await dialog.getByRole('button', { name: 'Создать и выбрать' }).click();
    await expect.poll(() => dialog.locator('.dialog-error').textContent()).toBe('база занята другой программой');
    await expect.poll(() => cardSelect(panel).locator('option', { hasText: 'Дача' }).count()).toBe(1);

    await dialog.getByRole('button', { name: 'Создать и выбрать' }).click();
    await expect.poll(() => notice(w).textContent()).toBe('Категория создана · «Дача» выбрана у операции');
    expect(await dialog.count()).toBe(0);
    const ops = edits(w, from).map((e) => (e as { op: string }).op);
    expect(ops).toEqual(['add_category', 'set_op_category', 'set_op_category']);
  });
});

describe('large world', () => {
  it('shows the first page of the whole history soon after the backend answers, with the card open', async () => {
    const w = await openFeed(large.dir, { today: LARGE_TODAY });
    const from = w.backend.calls.length;
    const clicked = performance.now();
    await w.page.getByRole('button', { name: 'Искать за всё время' }).click();
    await w.page.locator('.feed-results .list-row').first().waitFor();
    const shown = performance.now() - clicked;
    await settled(w.backend);
    const call = since(w, from, 'operations').at(-1)!;
    expect((call.args as { query: { limit: number } }).query.limit).toBe(300);
    const backend = call.end! - call.start;
    // Not asserted: the machine's load decides; the ratio is what the interface adds.
    console.log(`лента большого мира: operations ${backend.toFixed(0)} мс, первые строки через ${shown.toFixed(0)} мс, отношение ${(shown / backend).toFixed(2)}`);

    // A shorter list for the pictures.
    // A shorter list for the pictures: an amount search.
    await search(w).fill('1903');
    await expect.poll(() => subtitle(w), { timeout: 90_000 }).toBe(text('10 операций · −19 034 ₽'));
    // A payment counted under its shop's label.
    await w.page.locator('.feed-results .list-row', { hasText: 'Магазин 90' }).click();
    const panel = w.page.locator('.side-panel');
    await expect.poll(() => panel.locator('.category-choice-mark').textContent(), { timeout: 90_000 }).toBe('по стороне');
    expect(await panel.locator('.category-choice select option:checked').textContent()).toBe('Магазин 90');
    await settled(w.backend);
    await w.page.mouse.move(5, 790);
    await saveScreenshots(w.page, 'feed');
  });
});
