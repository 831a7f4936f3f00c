// Naming the other side of an operation from its card, on the small world as of 5 May 2025:
// the 24 April payment to an organisation the directory knows only by its account.
import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { Backend, CallRecord, Reply } from './backend';
import { openWorld, saveScreenshots, settled, sharedWorld, type WorldChoice, type WorldPage } from './screens';

const world = sharedWorld('small');

const ROMASHKA = 'Оплата по счёту 40702810900000054321 ООО Ромашка';
const ROMASHKA_ANON = 'Оплата по счёту <счёт организации> ООО Ромашка';
const ACCOUNT = '40702810900000054321';

// Holds the answers to the page's previews while `held` is on, and remembers every answer
// to a registry edit (the inverse the undo must send back).
interface Watching extends Backend {
  held: boolean;
  release(): void;
  editReplies: Reply[];
}

function watching(stand: Backend): Watching {
  let waiting: Array<() => void> = [];
  const w: Watching = {
    commands: stand.commands,
    calls: stand.calls,
    onEvent: (handler) => stand.onEvent(handler),
    close: () => stand.close(),
    held: false,
    editReplies: [],
    release() {
      w.held = false;
      for (const go of waiting.splice(0)) go();
    },
    async invoke(cmd, args) {
      const reply = await stand.invoke(cmd, args);
      if (cmd === 'registry_edit') w.editReplies.push(reply);
      if (cmd === 'mark_preview' && w.held) await new Promise<void>((go) => waiting.push(go));
      return reply;
    },
  };
  return w;
}

const since = (w: WorldPage, from: number, name: string): CallRecord[] => w.backend.calls.slice(from).filter((c) => c.name === name);
const notice = (w: WorldPage) => w.page.locator('.notice-text');
const rows = (w: WorldPage) => w.page.locator('.feed-results .list-row');

// The feed of April narrowed to `search`, with the card of its newest row open.
async function openCard(search: string, choice: WorldChoice = {}): Promise<{ w: WorldPage; panel: Locator }> {
  const w = await openWorld(await world.copy(), choice);
  await w.page.locator('.sidebar').getByRole('button', { name: 'Лента' }).click();
  await w.page.locator('.feed-results').waitFor();
  await w.page.getByRole('button', { name: 'Предыдущий период' }).click();
  await w.page.getByRole('textbox', { name: 'Поиск операций' }).fill(search);
  await expect.poll(() => rows(w).count(), { timeout: 90_000 }).toBe(1);
  await rows(w).first().click();
  const panel = w.page.locator('.side-panel');
  await panel.locator('.category-choice select option').nth(3).waitFor({ state: 'attached' });
  await settled(w.backend);
  return { w, panel };
}

async function openDialog(w: WorldPage, panel: Locator): Promise<Locator> {
  await panel.locator('.panel-row', { hasText: 'Сторона' }).getByRole('button', { name: 'Назвать сторону…' }).click();
  const dialog = w.page.getByRole('dialog', { name: 'Назвать сторону' });
  await dialog.waitFor();
  return dialog;
}

const labelField = (dialog: Locator) => dialog.getByRole('combobox', { name: 'Название стороны' });
const ruleField = (dialog: Locator) => dialog.getByRole('textbox', { name: 'Правило — текст из выписки, по которому узнавать' });
const submit = (dialog: Locator) => dialog.locator('button[type="submit"]');
const preview = (dialog: Locator) => dialog.locator('.mark-preview');
const chips = (dialog: Locator) =>
  dialog.locator('.rule-chip').evaluateAll((list) =>
    list.map((c) => ({ kind: c.textContent, pattern: c.getAttribute('title'), chosen: c.getAttribute('aria-pressed') === 'true' })));

// Types `text` into the label inside the page in one go and gives the page's clock at the
// last change and at each preview it sent, so a busy machine cannot blur the wait.
async function typeTimed(w: WorldPage, dialog: Locator, text: string): Promise<{ lastChange: number; sent: number[] }> {
  const lastChange = await labelField(dialog).evaluate((input: HTMLInputElement, typing: string) => {
    const page = window as unknown as Record<string, unknown>;
    const forward = page.__korvelinStand as (cmd: string, args: unknown) => Promise<unknown>;
    const sent: number[] = [];
    page.__previewSent = sent;
    page.__korvelinStand = (cmd: string, args: unknown) => {
      if (cmd === 'mark_preview') sent.push(performance.now());
      return forward(cmd, args);
    };
    for (let i = 1; i <= typing.length; i++) {
      input.value = typing.slice(0, i);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }
    return performance.now();
  }, text);
  await expect.poll(() => since(w, 0, 'mark_preview').length).toBeGreaterThan(0);
  await settled(w.backend, 500);
  const sent = await w.page.evaluate(() => (window as unknown as { __previewSent: number[] }).__previewSent);
  return { lastChange, sent };
}

describe('naming a counterparty', () => {
  it('previews the label once it settles, names the side and undoes it', async () => {
    let watch!: Watching;
    const { w, panel } = await openCard(ACCOUNT, { through: (s) => (watch = watching(s)) });
    expect(await panel.locator('.op-card-title').textContent()).toBe(ROMASHKA);
    expect(await panel.locator('.panel-row', { hasText: 'Сторона' }).locator('.panel-row-value').textContent())
      .toBe('не названа · Назвать сторону…');
    expect(await panel.getByRole('button', { name: 'Назвать сторону…' }).count()).toBe(2);

    const dialog = await openDialog(w, panel);
    expect(await labelField(dialog).inputValue()).toBe('');
    await expect.poll(() => ruleField(dialog).inputValue()).toBe(ACCOUNT);
    expect(await chips(dialog)).toEqual([
      { kind: 'счёт получателя', pattern: ACCOUNT, chosen: true },
      { kind: 'текст', pattern: ROMASHKA, chosen: false },
    ]);
    const agent = dialog.getByRole('button', { name: 'Что видит агент' });
    await agent.click();
    expect(await w.page.getByRole('tooltip').textContent()).toMatch(/на этом компьютере\.$/);
    await agent.click();
    // The rule settles too, but without a label nothing is asked.
    await w.page.waitForTimeout(600);
    await settled(w.backend);
    expect(since(w, 0, 'mark_preview')).toEqual([]);
    expect(await submit(dialog).isDisabled()).toBe(true);

    const from = w.backend.calls.length;
    const { lastChange, sent } = await typeTimed(w, dialog, 'Ромашка');
    expect(since(w, from, 'mark_preview').map((c) => c.args)).toEqual([{ label: 'Ромашка', pattern: ACCOUNT }]);
    expect(sent).toHaveLength(1);
    expect(sent[0]! - lastChange).toBeGreaterThanOrEqual(245);
    expect(sent[0]! - lastChange).toBeLessThan(3000);

    await expect.poll(() => preview(dialog).locator('.mark-preview-head').textContent()).toBe('Сторону «Ромашка» получат операций: 26');
    expect(await preview(dialog).locator('.mark-preview-sample').first().textContent())
      .toBe(`24.04.2025${ROMASHKA}−1\u00a0903,95\u00a0₽`);
    expect(await dialog.locator('.change-line').allTextContents()).toEqual([
      `Эта операция: ${ROMASHKA}→Ромашка`, 'Категория: Прочее→Ромашка · по стороне',
    ]);
    expect(await submit(dialog).textContent()).toBe('Назвать · 26');
    expect(await submit(dialog).isEnabled()).toBe(true);
    await w.page.mouse.move(5, 790);
    await saveScreenshots(w.page, 'naming');

    // Typing on: the box dims and the button waits for the new answer.
    watch.held = true;
    await labelField(dialog).press('End');
    await labelField(dialog).press('!');
    expect(await preview(dialog).getAttribute('class')).toContain('mark-preview-stale');
    expect(await submit(dialog).isDisabled()).toBe(true);
    await expect.poll(() => since(w, from, 'mark_preview').length).toBe(2);
    await w.page.waitForTimeout(200);
    expect(await preview(dialog).getAttribute('class')).toContain('mark-preview-stale');
    expect(await submit(dialog).isDisabled()).toBe(true);
    watch.release();
    await expect.poll(() => preview(dialog).getAttribute('class')).toBe('mark-preview');
    expect(await submit(dialog).isEnabled()).toBe(true);
    await labelField(dialog).press('Backspace');
    await expect.poll(() => since(w, from, 'mark_preview').length).toBe(3);
    await expect.poll(() => submit(dialog).isEnabled()).toBe(true);
    await settled(w.backend);

    const saving = w.backend.calls.length;
    await submit(dialog).click();
    await expect.poll(() => notice(w).textContent()).toBe('Сторона названа · «Ромашка» — у 26 операций');
    await notice(w).hover(); // holds its time until the undo
    const edits = since(w, saving, 'registry_edit').map((c) => (c.args as { edit: unknown }).edit);
    expect(edits).toEqual([{ op: 'mark', label: 'Ромашка', pattern: ACCOUNT }]);
    expect(await dialog.count()).toBe(0);
    expect(await panel.count()).toBe(0);
    await expect.poll(() => rows(w).first().locator('.list-row-title').textContent()).toBe('Ромашка');
    const inverse = (watch.editReplies.at(-1) as { ok: unknown }).ok;
    expect(inverse).not.toBeNull();

    const undoing = w.backend.calls.length;
    await w.page.getByRole('button', { name: 'Отменить' }).click();
    await expect.poll(() => notice(w).textContent()).toBe('Отменено');
    expect(since(w, undoing, 'registry_edit').map((c) => (c.args as { edit: unknown }).edit)).toEqual([inverse]);
    await expect.poll(() => rows(w).first().locator('.list-row-title').textContent()).toBe(ROMASHKA);
  });

  it('keeps the button off when the rule finds nothing new', async () => {
    const { w, panel } = await openCard(ACCOUNT);
    const dialog = await openDialog(w, panel);
    await expect.poll(() => ruleField(dialog).inputValue()).toBe(ACCOUNT);
    await labelField(dialog).fill('Магазин 1');
    await ruleField(dialog).fill('SHOP001');
    expect(await chips(dialog)).toEqual([
      { kind: 'счёт получателя', pattern: ACCOUNT, chosen: false },
      { kind: 'текст', pattern: ROMASHKA, chosen: false },
    ]);
    await expect.poll(() => preview(dialog).locator('.mark-preview-head').textContent())
      .toBe('Правило не находит новых операций · уже с этим названием: 53');
    await settled(w.backend);
    expect(await preview(dialog).getAttribute('class')).toBe('mark-preview');
    expect(await submit(dialog).textContent()).toBe('Назвать');
    expect(await submit(dialog).isDisabled()).toBe(true);
  });

  it('shows the anonymised texts as written and the refusal to name there', async () => {
    const { w, panel } = await openCard('Ромашка', { env: { KORVELIN_ANON: '1' } });
    expect(await panel.locator('.op-card-title').textContent()).toBe(ROMASHKA_ANON);
    const dialog = await openDialog(w, panel);
    await expect.poll(() => chips(dialog)).toEqual([
      { kind: 'счёт получателя', pattern: '•'.repeat(20), chosen: true },
      { kind: 'текст', pattern: `Оплата по счёту ${'•'.repeat(20)} ООО Ромашка`, chosen: false },
    ]);
    await labelField(dialog).fill('Ромашка');
    await ruleField(dialog).fill('ООО Ромашка');
    await expect.poll(() => submit(dialog).textContent()).toBe('Назвать · 26');
    await expect.poll(() => submit(dialog).isEnabled()).toBe(true);
    const titles = await preview(dialog).locator('.mark-preview-title').allTextContents();
    expect(titles.length).toBeGreaterThan(0);
    for (const t of titles) expect(t).toBe(ROMASHKA_ANON);

    await submit(dialog).click();
    await expect.poll(() => dialog.locator('.dialog-error').textContent())
      .toBe('в обезличенном показе правила замаскированы — метка не записывается');
    expect(await dialog.count()).toBe(1);
    expect(await notice(w).count()).toBe(0);
  });
});
