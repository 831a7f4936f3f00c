// The account screen on the small world as of 5 May 2025: statements of every bank but
// Альфа print no balance, and "Счёт alfa 2" has a hand-entered balance at each month's end.
import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { CallRecord } from './backend';
import { refusing, type Refusing } from './refusing';
import { openWorld, saveScreenshots, settled, sharedWorld, type WorldChoice, type WorldPage } from './screens';

const world = sharedWorld('small');

const NB = '\u00a0';
// Figures are written with no-break spaces: inside numbers and before "₽".
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`);

const ALFA = 'alfa/schet-2';

async function openAccount(dir: string, name: string, choice: WorldChoice = {}): Promise<WorldPage> {
  const w = await openWorld(dir, choice);
  await w.page.locator('.account-list').getByRole('button', { name }).click();
  await w.page.locator('.account-header').waitFor();
  await expect.poll(() => tab(w, 'Операции').textContent(), { timeout: 90_000 }).toMatch(/^Операции · /);
  await settled(w.backend);
  return w;
}

const tab = (w: WorldPage, name: string) => w.page.getByRole('tab', { name: new RegExp(`^${name}`) });
const header = (w: WorldPage) => w.page.locator('.account-header');
const notice = (w: WorldPage) => w.page.locator('.notice-text');
const chart = (w: WorldPage) => w.page.locator('.account-chart');
const since = (w: WorldPage, from: number, names: string[]): CallRecord[] =>
  w.backend.calls.slice(from).filter((c) => names.includes(c.name));
const sent = (w: WorldPage, from: number, ...names: string[]) => since(w, from, names).map((c) => [c.name, c.args]);
const snapshotRow = (w: WorldPage, day: string) => w.page.locator('.account-table tbody tr', { hasText: day });

async function enterBalance(w: WorldPage, opener: Locator, amount: string): Promise<Locator> {
  await opener.click();
  const dialog = w.page.getByRole('dialog');
  await dialog.getByRole('textbox', { name: /^Сумма/ }).fill(amount);
  await dialog.getByRole('button', { name: 'Сохранить' }).click();
  return dialog;
}

async function storedSnapshots(w: WorldPage, account: string): Promise<unknown> {
  const reply = await w.backend.invoke('snapshots', { account });
  expect(reply).not.toHaveProperty('err');
  return (reply as { ok: unknown }).ok;
}

// Opens the balance of 31 March, moves it to 30 April as it is and saves.
async function moveMarchToApril(w: WorldPage): Promise<Locator> {
  await snapshotRow(w, '31.03.2025').getByRole('button', { name: 'Изменить остаток' }).click();
  const dialog = w.page.getByRole('dialog', { name: 'Изменить остаток · Счёт alfa 2' });
  expect(await dialog.getByRole('textbox', { name: 'Сумма, ₽' }).inputValue()).toBe('1007114,27');
  expect(await dialog.getByRole('textbox', { name: 'Заметка' }).inputValue()).toBe('вручную');
  await dialog.getByRole('textbox', { name: 'На конец дня' }).fill('30.04.2025');
  await dialog.getByRole('button', { name: 'Сохранить' }).click();
  return dialog;
}

// The notice's undo of that move: the kept 30 April balance, then 31 March, exactly as stored.
async function undoMove(w: WorldPage, before: unknown): Promise<void> {
  const from = w.backend.calls.length;
  await w.page.getByRole('button', { name: 'Отменить' }).click();
  await expect.poll(() => tab(w, 'Остатки').textContent()).toBe('Остатки · 16');
  expect(sent(w, from, 'set_snapshot', 'delete_snapshot')).toEqual([
    ['set_snapshot', { account: ALFA, dayIso: '2025-04-30', amount: '1001289.03', note: 'вручную' }],
    ['set_snapshot', { account: ALFA, dayIso: '2025-03-31', amount: '1007114.27', note: 'вручную' }],
  ]);
  expect(await storedSnapshots(w, ALFA)).toEqual(before);
}

describe('an account whose statements print no balance', () => {
  it('asks for a balance, refuses bad amounts in the dialog and shows the entered one', async () => {
    // A bare system's locale: the dialog's day still reads and takes the day first.
    const w = await openAccount(await world.copy(), 'Счёт t-bank 1', { lang: 'C.UTF-8' });
    const bar = header(w).locator('.account-warning-bar');
    expect(await bar.locator('.account-warning-text').textContent()).toBe('В выписках этого банка нет остатка — введите его по приложению банка');
    expect(await chart(w).count()).toBe(0);
    expect(await header(w).locator('.account-freshness').count()).toBe(0);
    expect(await header(w).locator('.account-meta').textContent()).toBe('Т-Банк · счёт физлица · RUB');

    // A short tab, so that the picture of the dialog is one window high.
    await tab(w, 'Остатки').click();
    await bar.getByRole('button', { name: 'Ввести остаток' }).click();
    const dialog = w.page.getByRole('dialog', { name: 'Остаток · Счёт t-bank 1' });
    await dialog.waitFor();
    const day = dialog.getByRole('textbox', { name: 'На конец дня' });
    expect(await day.inputValue()).toBe('05.05.2025');
    const amount = dialog.getByRole('textbox', { name: 'Сумма, ₽' });
    await expect.poll(() => amount.evaluate((e) => e === document.activeElement)).toBe(true);
    const save = dialog.getByRole('button', { name: 'Сохранить' });
    expect(await save.isDisabled()).toBe(true);

    const from = w.backend.calls.length;
    for (const [typed, refusal] of [['12,345', 'больше двух знаков после запятой'], ['abc', 'не сумма: abc']] as const) {
      await amount.fill(typed);
      await save.click();
      await expect.poll(() => dialog.locator('.dialog-error').textContent()).toContain(refusal);
      expect(await dialog.count()).toBe(1);
    }
    // A text that is not a whole allowed day saves nothing: «Сохранить» is off while it
    // stands and once the field is left, which then says why; no day is kept behind it, so
    // Enter in the amount sends nothing either. The day typed back is the one sent.
    const noSuchDay = 'Нет такого дня — введите его как ДД.ММ.ГГГГ';
    for (const [typed, said] of [
      ['31.02.2025', noSuchDay], ['29.02.2025', noSuchDay], ['', 'Введите день как ДД.ММ.ГГГГ'], ['06.05.2025', 'Не позже 05.05.2025'],
    ] as const) {
      await day.fill(typed);
      expect(await save.isDisabled(), typed).toBe(true);
      await day.blur();
      expect([await day.inputValue(), await dialog.locator('.day-field-problem').textContent()], typed).toEqual([typed, said]);
      expect(await save.isDisabled(), typed).toBe(true);
      await amount.press('Enter');
      expect(await dialog.count(), typed).toBe(1);
    }
    await saveScreenshots(w.page, 'account-dialog-day');
    await day.fill('05.05.2025');
    expect(await dialog.locator('.day-field-problem').count()).toBe(0);
    await saveScreenshots(w.page, 'account-dialog');
    await amount.fill('1 234,5');
    await save.click();
    // Pointed at as soon as it shows, a notice holds its time: a loaded machine reads it late.
    await notice(w).hover();
    await expect.poll(() => notice(w).textContent()).toBe('Остаток записан · Счёт t-bank 1 на 05.05.2025');
    expect(await dialog.count()).toBe(0);
    expect(sent(w, from, 'set_snapshot')).toEqual([
      ['set_snapshot', { account: 't-bank/schet-1', dayIso: '2025-05-05', amount: '12,345', note: '' }],
      ['set_snapshot', { account: 't-bank/schet-1', dayIso: '2025-05-05', amount: 'abc', note: '' }],
      ['set_snapshot', { account: 't-bank/schet-1', dayIso: '2025-05-05', amount: '1 234,5', note: '' }],
    ]);

    await expect.poll(() => header(w).locator('.account-balance').textContent()).toBe(text('1 234,50 ₽'));
    expect(await header(w).locator('.account-freshness .badge').textContent()).toBe('актуален');
    expect(await header(w).locator('.account-freshness-note').textContent()).toBe('на 5 мая · есть введённые остатки');
    await chart(w).waitFor();
    expect(await bar.count()).toBe(0);
  });
});

describe('an account with hand-entered balances', () => {
  it('pages its operations by 300 with each day\'s balance and refuses the archive', async () => {
    const w = await openAccount(world.dir, 'Счёт alfa 2');
    expect(sent(w, 0, 'history', 'operations', 'snapshots').filter(([, a]) => JSON.stringify(a).includes(ALFA))).toEqual([
      ['history', { account: ALFA, from: '2024-01-01', to: '2025-05-05' }],
      ['operations', { query: { start: '2024-01-01', end: '2025-05-05', account: ALFA, limit: 300 } }],
      ['snapshots', { account: ALFA }],
    ]);
    expect(await tab(w, 'Операции').textContent()).toBe('Операции · 443');
    const panel = w.page.getByRole('tabpanel');
    const rows = panel.locator('.list-row');
    expect(await rows.count()).toBe(300);
    const figures = await panel.locator('.list-section-figure').allTextContents();
    expect(figures.length).toBeGreaterThan(0);
    expect(figures.every((f) => f.startsWith('остаток '))).toBe(true);
    expect(figures[0]).toBe(text('остаток 1 001 289,03 ₽'));

    const from = w.backend.calls.length;
    await panel.getByRole('button', { name: 'Показать ещё' }).click();
    await expect.poll(() => rows.count(), { timeout: 90_000 }).toBe(443);
    expect(sent(w, from, 'operations')).toEqual([
      ['operations', { query: { start: '2024-01-01', end: '2025-05-05', account: ALFA, limit: 600 } }],
    ]);
    expect(await panel.getByRole('button', { name: 'Показать ещё' }).count()).toBe(0);

    const archive = header(w).getByRole('button', { name: 'В архив' });
    expect(await archive.isDisabled()).toBe(true);
    const reason = 'В архив убирается только пустой счёт, а на нём сейчас 1 001 289,03 ₽. Переведите остаток на другой счёт — когда в выписке будет ноль, счёт можно убрать.';
    const holder = header(w).locator('.account-archive-holder');
    expect(await holder.getAttribute('aria-label')).toBe(`В архив нельзя. ${text(reason)}`);
    await holder.focus();
    await w.page.keyboard.press('Shift+Tab');
    await w.page.keyboard.press('Tab');
    const tip = w.page.getByRole('tooltip');
    await tip.waitFor();
    expect(await tip.locator('.tip-title').textContent()).toBe('В архив');
    expect(await tip.locator('.tip-text').textContent()).toBe(text(reason));
  });

  it('moves a balance to another day, undoes the move, and pictures the screen', async () => {
    const w = await openAccount(await world.copy(), 'Счёт alfa 2');
    const before = await storedSnapshots(w, ALFA);
    await tab(w, 'Остатки').click();
    expect(await tab(w, 'Остатки').textContent()).toBe('Остатки · 16');
    expect(await snapshotRow(w, '31.03.2025').locator('.account-table-note').textContent()).toBe('вручную');

    const from = w.backend.calls.length;
    await moveMarchToApril(w);
    await notice(w).hover(); // holds its time until the undo, however late the page is read
    await expect.poll(() => notice(w).textContent()).toBe('Остаток изменён · Счёт alfa 2 на 30.04.2025');
    expect(sent(w, from, 'snapshots', 'set_snapshot', 'delete_snapshot').slice(0, 3)).toEqual([
      ['snapshots', { account: ALFA }],
      ['set_snapshot', { account: ALFA, dayIso: '2025-04-30', amount: '1007114,27', note: 'вручную' }],
      ['delete_snapshot', { account: ALFA, dayIso: '2025-03-31' }],
    ]);
    await expect.poll(() => tab(w, 'Остатки').textContent()).toBe('Остатки · 15');
    await expect.poll(() => snapshotRow(w, '30.04.2025').locator('td').nth(1).textContent()).toBe(text('1 007 114,27 ₽'));

    await undoMove(w, before);
    await expect.poll(() => snapshotRow(w, '30.04.2025').locator('td').nth(1).textContent()).toBe(text('1 001 289,03 ₽'));

    await settled(w.backend);
    // Over the sidebar's empty part, so that nothing shows hovered.
    await w.page.mouse.move(5, 790);
    // The notice's own time runs out; the limit only guards a hang.
    await expect.poll(() => w.page.locator('.notice').count(), { timeout: 90_000 }).toBe(0);
    await saveScreenshots(w.page, 'account');
  });

  it('keeps a refused move open, shows what was stored and retries only what is left', async () => {
    let stand!: Refusing;
    const w = await openAccount(await world.copy(), 'Счёт alfa 2', { through: (s) => (stand = refusing(s)) });
    const before = await storedSnapshots(w, ALFA);
    await tab(w, 'Остатки').click();
    stand.refuseOnce('delete_snapshot', 'база занята другой программой');

    const from = w.backend.calls.length;
    const dialog = await moveMarchToApril(w);
    await expect.poll(() => dialog.locator('.dialog-error').textContent()).toBe('база занята другой программой');
    // The new balance is stored, and the screens show it while the dialog stays.
    await expect.poll(() => snapshotRow(w, '30.04.2025').locator('td').nth(1).textContent()).toBe(text('1 007 114,27 ₽'));
    expect(await dialog.count()).toBe(1);

    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await notice(w).hover(); // holds its time until the undo, however late the page is read
    await expect.poll(() => notice(w).textContent()).toBe('Остаток изменён · Счёт alfa 2 на 30.04.2025');
    expect(sent(w, from, 'snapshots', 'set_snapshot', 'delete_snapshot').filter(([n]) => n !== 'snapshots')).toEqual([
      ['set_snapshot', { account: ALFA, dayIso: '2025-04-30', amount: '1007114,27', note: 'вручную' }],
      ['delete_snapshot', { account: ALFA, dayIso: '2025-03-31' }],
      ['delete_snapshot', { account: ALFA, dayIso: '2025-03-31' }],
    ]);
    await expect.poll(() => tab(w, 'Остатки').textContent()).toBe('Остатки · 15');

    await undoMove(w, before);
  });
});

describe('closing an account', () => {
  it('archives an account entered at zero, then deletes its balance', async () => {
    const w = await openAccount(await world.copy(), 'Счёт ozon 5');
    const dialog = await enterBalance(w, header(w).getByRole('button', { name: 'Ввести остаток' }), '0');
    await expect.poll(() => dialog.count()).toBe(0);
    await expect.poll(() => header(w).locator('.account-balance').textContent()).toBe(text('0,00 ₽'));

    const archive = header(w).getByRole('button', { name: 'В архив' });
    expect(await archive.isDisabled()).toBe(false);
    await archive.hover();
    const tip = w.page.getByRole('tooltip');
    await tip.waitFor();
    expect(await tip.locator('.tip-text').textContent()).toBe('Скрыть из списка; операции остаются в отчётах и ленте.');
    await archive.click();
    await expect.poll(() => header(w).locator('.account-meta .badge').textContent()).toBe('в архиве');
    expect(await header(w).getByRole('button', { name: 'Вернуть из архива' }).count()).toBe(1);
    expect(await header(w).locator('.account-freshness').count()).toBe(0);
    expect(await header(w).getByRole('button', { name: 'Ввести остаток' }).count()).toBe(0);

    await tab(w, 'Остатки').click();
    const remove = snapshotRow(w, '05.05.2025').getByRole('button', { name: 'Удалить остаток' });
    await remove.click();
    expect(await remove.textContent()).toBe('Удалить?');
    await remove.click();
    await notice(w).hover();
    await expect.poll(() => notice(w).textContent()).toBe('Остаток удалён · на 05.05.2025');
    await expect.poll(() => header(w).locator('.account-balance').textContent()).toBe('Остаток неизвестен');
    expect(await chart(w).count()).toBe(1);
    await expect.poll(() => tab(w, 'Остатки').textContent()).toBe('Остатки · 0');
    expect(await w.page.getByRole('tabpanel').textContent()).toBe('Введённых остатков нет: остаток считается по выпискам');

    // May lies after the last statement of an archived account.
    const cells = w.page.locator('.account-coverage .coverage-cell');
    await cells.last().hover();
    await expect.poll(() => w.page.getByRole('tooltip').textContent()).toBe('Счёт ozon 5 · май 2025: счёт закрыт');
    const labels = await w.page.locator('.coverage-strip-labels span').allTextContents();
    expect(labels).toEqual(['январь 2024', 'май 2025']);
  });
});

describe('operations and names', () => {
  it('shows a conversion from the other account\'s side', async () => {
    const w = await openAccount(world.dir, 'Валютный USD 7');
    const day = w.page.getByRole('tabpanel').locator('.list-section', {
      has: w.page.locator('.list-section-title', { hasText: /, 10 апреля$/ }),
    });
    const row = day.locator('.list-row', { hasText: 'Счёт t-bank 1 → Валютный USD 7' });
    await expect.poll(() => row.count()).toBe(1);
    expect(await row.locator('.list-row-title').textContent()).toBe('Счёт t-bank 1 → Валютный USD 7');
    expect(await row.textContent()).toContain(text('→ 9 200,00 ₽'));
  });

  it('shows a name with markup as the text it is', async () => {
    const w = await openAccount(await world.copy(), 'Счёт sber 3');
    await header(w).getByRole('button', { name: 'Переименовать счёт' }).click();
    const input = header(w).getByRole('textbox', { name: 'Переименовать счёт' });
    await input.fill('<b>Зарплатный</b>');
    await input.press('Enter');
    await expect.poll(() => header(w).locator('.account-name').textContent()).toBe('<b>Зарплатный</b>');
    await expect.poll(() => w.page.locator('.account-list .sidebar-item-label', { hasText: 'Зарплатный' }).textContent())
      .toBe('<b>Зарплатный</b>');
    expect(await w.page.locator('.account-header b, .account-list b').count()).toBe(0);
    expect(sent(w, 0, 'registry_edit')).toEqual([
      ['registry_edit', { edit: { op: 'rename_account', folder: 'sber/schet-3', name: '<b>Зарплатный</b>' } }],
    ]);
  });
});
