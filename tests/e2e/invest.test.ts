// The investments screen on the small world as of 5 May 2025, its stand in a throw-away
// keyring beside the loopback broker (two accounts: a brokerage one holding bond B1 and
// share S2, and a closed ИИС).
import { describe, expect, it } from 'vitest';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { builtStand, type Backend, type StandBackend } from './backend';
import { brokerToken as token, sharedBroker } from './fakeBroker';
import { refusing, type Refusing } from './refusing';
import { openWorld, saveScreenshots, settled, sharedWorld, worldToday, type WorldPage } from './screens';

const world = sharedWorld('small');
const broker = sharedBroker();

const tokenPage = 'https://www.tbank.ru/invest/settings/api/';

interface InvestPage extends WorldPage {
  stand: StandBackend;
  through: Refusing;
}

async function openInvest(): Promise<InvestPage> {
  let stand: StandBackend | undefined;
  let through: Refusing | undefined;
  const keep = (s: Backend) => {
    stand = s as StandBackend;
    through = refusing(s);
    return through;
  };
  const w = await openWorld(await world.copy(), { broker: broker(), through: keep });
  await settled(w.backend);
  await w.page.locator('.sidebar').getByRole('button', { name: 'Инвестиции' }).click();
  await w.page.locator('.broker-link').waitFor();
  await settled(w.backend);
  await w.page.mouse.move(1200, 790);
  return { ...w, stand: stand!, through: through! };
}

const sent = (w: WorldPage, from: number, name: string) =>
  w.backend.calls.slice(from).filter((c) => c.name === name).map((c) => c.args);
const named = (w: WorldPage, from: number, names: string[]) =>
  w.backend.calls.slice(from).filter((c) => names.includes(c.name)).map((c) => c.name);
const field = (w: WorldPage) => w.page.getByLabel('Токен T-Invest');
const connectButton = (w: WorldPage) => w.page.getByRole('button', { name: 'Подключить', exact: true });
const status = (w: WorldPage) => w.page.locator('.broker-link-status');
const tabNames = (w: WorldPage) => w.page.getByRole('tab').allTextContents();
const row = (w: WorldPage, uid: string) => w.page.locator(`tr[data-row-id="${uid}"]`);
const focusedRow = (w: WorldPage) => w.page.evaluate(() => document.activeElement?.getAttribute('data-row-id') ?? null);

describe('the broker link', () => {
  it('connects, shows the portfolio and its panels, opens the token page and disconnects', async () => {
    const w = await openInvest();
    expect(await w.page.locator('.card-title').allTextContents()).toEqual(['Подключить Т-Инвестиции']);
    expect(await w.page.locator('.invest-tiles').count()).toBe(0);
    expect(await w.page.getByRole('tab').count()).toBe(0);
    expect(await w.page.locator('.page-subtitle').textContent()).toBe('Т-Инвестиции');

    // The instructions open the broker's token page in the system browser.
    await w.page.getByRole('button', { name: 'открыть страницу токенов' }).click();
    await expect.poll(() => w.stand.opened()).toEqual([tokenPage]);
    expect(sent(w, 0, 'open_link')).toEqual([{ key: 'tinvest_tokens' }]);

    // Blanks around the pasted token do not count.
    await field(w).fill(`  ${token.slice(0, 19)}  `);
    expect(await connectButton(w).isDisabled()).toBe(true);
    await field(w).fill(`  ${token}  `);
    expect(await connectButton(w).isEnabled()).toBe(true);

    const from = w.backend.calls.length;
    await connectButton(w).click();
    await expect.poll(() => w.page.locator('.invest-loaded').textContent())
      .toBe('Загружено: счетов 2, новых операций 7, позиций 2, облигаций 1');
    await settled(w.backend);
    expect(named(w, from, ['invest_token', 'invest_sync', 'invest', 'overview']))
      .toEqual(['invest_token', 'invest_sync', expect.any(String), expect.any(String)]);
    expect(sent(w, from, 'invest_token')).toEqual([{ token }]);
    expect(sent(w, from, 'invest')).toHaveLength(1);
    expect(sent(w, from, 'overview')).toHaveLength(1);
    expect(await status(w).textContent()).toBe('Подключено · токен «только чтение» в хранилище секретов системы');
    expect(await field(w).count()).toBe(0);
    expect(await w.page.locator('.page-subtitle').textContent()).toBe('Т-Инвестиции: портфель на 05.05.2025');

    // Both accounts and their total; the tabs that have something to show.
    const labels = await w.page.locator('.invest-tiles .key-figure-label').allTextContents();
    expect(labels).toEqual(['ИИС', 'Брокерский', 'Итог с 11.03.2021']);
    expect(await w.page.locator('.invest-tile-total .key-figure-value').textContent()).toBe('−1\u00a0000\u00a0₽');
    expect(await tabNames(w)).toEqual(['Облигации', 'Результат', 'Риски', 'Позиции']);
    await w.page.getByRole('tab', { name: 'Позиции' }).click();
    expect(await w.page.evaluate(() => sessionStorage.getItem('korvelin.invest.tab'))).toBe('positions');

    // A share has no bond card to load; a bond loads its card once.
    let before = w.backend.calls.length;
    await row(w, 'S2').click();
    await expect.poll(() => w.page.locator('.side-panel .bond-panel-name').textContent()).toBe('Бумага S2');
    await settled(w.backend, 500);
    expect(sent(w, before, 'invest_bond')).toEqual([]);
    await row(w, 'B1').click();
    await expect.poll(() => sent(w, before, 'invest_bond').length).toBe(1);
    await settled(w.backend, 500);
    expect(sent(w, before, 'invest_bond')).toEqual([{ uid: 'B1' }]);
    expect(await row(w, 'B1').getAttribute('aria-selected')).toBe('true');
    await w.page.mouse.move(1200, 790);
    await saveScreenshots(w.page, 'invest');
    await w.page.locator('.side-panel').focus();
    await w.page.keyboard.press('Escape');
    await expect.poll(() => w.page.locator('.side-panel').count()).toBe(0);
    await expect.poll(() => focusedRow(w)).toBe('B1');

    // A refused card shows why, in the panel.
    w.through.refuseOnce('invest_bond', 'база: файл занят');
    await row(w, 'B1').click();
    await expect.poll(() => w.page.locator('.side-panel').textContent()).toContain('база: файл занят');
    await w.page.getByRole('button', { name: 'Закрыть' }).click();

    // Disconnecting keeps what was loaded.
    before = w.backend.calls.length;
    await w.page.getByRole('button', { name: 'Отключить' }).click();
    const dialog = w.page.getByRole('dialog', { name: 'Отключить Т-Инвестиции?' });
    await dialog.waitFor();
    expect(await w.page.evaluate(() => document.activeElement?.textContent)).toBe('Оставить');
    await dialog.getByRole('button', { name: 'Отключить' }).click();
    await expect.poll(() => w.page.locator('.card-title').first().textContent()).toBe('Подключить Т-Инвестиции');
    await settled(w.backend);
    expect(sent(w, before, 'invest_token')).toEqual([{ token: null }]);
    expect(await w.page.locator('.invest-loaded').count()).toBe(0);
    expect(await w.page.locator('.invest-tiles .key-figure-label').allTextContents()).toEqual(labels);
    expect(await tabNames(w)).toEqual(['Облигации', 'Результат', 'Риски', 'Позиции']);
  });
});

// The screen once the token is given and the broker's world loaded.
async function openConnected(): Promise<InvestPage> {
  const w = await openInvest();
  await field(w).fill(token);
  await connectButton(w).click();
  await w.page.locator('.invest-loaded').waitFor();
  await settled(w.backend);
  return w;
}

describe('the value by day', () => {
  it('writes the year on its month ticks, the history running over several years', async () => {
    const w = await openConnected();
    await w.page.getByRole('tab', { name: 'Результат' }).click();
    const ticks = () => w.page.locator('.invest-history .chart-x-label').allTextContents();
    await expect.poll(async () => (await ticks()).length).toBeGreaterThan(4);
    const shown = await ticks();
    // The first tick and the first of every later year drawn carry the year; the others do not.
    expect(shown[0]).toMatch(/^[а-я]{3} 21$/);
    const years = shown.filter((t) => / \d\d$/.test(t)).map((t) => t.slice(-2));
    expect(years).toEqual(['21', '22', '23', '24', '25']);
    expect(shown.every((t) => /^[а-я]{3}( \d\d)?$/.test(t))).toBe(true);
    await w.page.mouse.move(1200, 790);
    await saveScreenshots(w.page, 'invest-result');
  });
});

// The closed ИИС of the broker's world has a deposit of 500 ₽ and no portfolio loaded.
describe('an account without a loaded portfolio', () => {
  it('is valued by its operations: the sidebar and the tile agree and its result is no total loss', async () => {
    const w = await openConnected();

    const sidebarItem = w.page.locator('.sidebar .sidebar-item').filter({ has: w.page.locator('.sidebar-item-label', { hasText: /^ИИС$/ }) });
    await expect.poll(() => sidebarItem.locator('.sidebar-item-right').textContent()).toBe('500\u00a0₽');
    const tile = w.page.locator('.invest-tile').filter({ has: w.page.locator('.key-figure-label', { hasText: /^ИИС$/ }) });
    expect(await tile.locator('.key-figure-value').textContent()).toBe('500\u00a0₽');
    expect(await tile.locator('.key-figure-note').textContent()).toBe('по операциям · портфель не загружен');
    // Its hint explains the value it shows, not a valuation the broker never sent.
    await tile.getByRole('button', { name: 'Стоимость счёта' }).click();
    const hint = w.page.getByRole('tooltip');
    await expect.poll(() => hint.textContent()).toMatch(/^Стоимость счёта/);
    const said = (await hint.textContent())!;
    expect(said).toContain('по операциям: внесено минус выведено, пока портфель не загружен');
    expect(said).not.toContain('Оценка брокера');
    await saveScreenshots(w.page, 'invest-by-operations-hint');
    await w.page.keyboard.press('Escape');
    // The total counts it at that value: 9 000 + 500 − 10 500 put in.
    expect(await w.page.locator('.invest-tile-total .key-figure-value').textContent()).toBe('−1\u00a0000\u00a0₽');

    await w.page.getByRole('tab', { name: 'Результат' }).click();
    const heads = await w.page.locator('.invest-results thead th .invest-result-label').allTextContents();
    const column = heads.indexOf('ИИС');
    expect(column).toBeGreaterThanOrEqual(0);
    const valueRow = await w.page.locator('.invest-results tbody tr').filter({ has: w.page.locator('th', { hasText: /^Стоимость$/ }) })
      .locator('td').nth(column).textContent();
    expect(valueRow).toBe('500,00\u00a0₽');
    const total = await w.page.locator('.invest-results .invest-total-row td').nth(column).textContent();
    expect(total).not.toContain('100,0');
    expect(total).toMatch(/^0,00\u00a0₽0,0\u00a0%/);
    await w.page.getByRole('tab', { name: 'Облигации' }).click();
    await w.page.mouse.move(1200, 790);
    await saveScreenshots(w.page, 'invest-by-operations');
  });
});

describe('failures', () => {
  it('refuses a token that is not one, keeps a stored token when the load fails, and shows the token nowhere', async () => {
    const w = await openInvest();
    const spaced = 't.Ab3-Cd4_Ef5 Gh6Ij7Kl';  // 24 characters with a blank inside
    let from = w.backend.calls.length;
    await field(w).fill(spaced);
    await connectButton(w).click();
    await expect.poll(() => w.page.locator('.broker-link-error').textContent())
      .toBe('это не похоже на токен T-Invest: нужен токен из настроек Т-Инвестиций');
    await settled(w.backend);
    expect(sent(w, from, 'invest_token')).toEqual([{ token: spaced }]);
    expect(sent(w, from, 'invest_sync')).toEqual([]);
    // Sent is gone from the field, refused or not.
    expect(await field(w).inputValue()).toBe('');

    w.through.refuseOnce('invest_sync', 'Т-Инвестиции недоступны: нет сети');
    from = w.backend.calls.length;
    await field(w).fill(token);
    await connectButton(w).click();
    await expect.poll(() => status(w).count()).toBe(1);
    await settled(w.backend);
    expect(named(w, from, ['invest_token', 'invest_sync', 'invest'])).toEqual(['invest_token', 'invest_sync', 'invest']);
    expect(await status(w).textContent()).toBe('Подключено · токен «только чтение» в хранилище секретов системы');
    expect(await w.page.locator('.broker-link-error').textContent()).toBe('Т-Инвестиции недоступны: нет сети');
    expect(await w.page.locator('.invest-loaded').count()).toBe(0);

    // Once stored, the token never comes back.
    await w.page.getByRole('button', { name: 'Обновить' }).click();
    await expect.poll(() => w.page.locator('.invest-loaded').textContent()).toMatch(/^Загружено: счетов 2/);
    await settled(w.backend);
    expect(await w.page.content()).not.toContain(token);
    expect(await w.page.evaluate(() => document.body.innerText)).not.toContain(token);
    expect(w.stand.output()).not.toContain(token);
    expect(w.stand.output()).toContain('счетов 2');
  });
});

// A desktop without a Secret Service: the stored figures still show, and the link card
// says in Russian why nothing can be linked or loaded.
describe('without a readable secret store', () => {
  it('shows the stored figures and the reason, with linking and loading disabled', async () => {
    const dir = await world.copy();
    const syncing = builtStand(dir, { today: worldToday, broker: broker() });
    try {
      expect(await syncing.invoke('invest_token', { token })).toEqual({ ok: null });
      expect(await syncing.invoke('invest_sync', {})).toEqual({ ok: 'счетов 2, новых операций 7, позиций 2, облигаций 1' });
    } finally {
      await syncing.close();
    }
    const runtime = mkdtempSync(path.join(tmpdir(), 'korvelin-no-bus-'));
    const cases: Array<[string, Record<string, string | undefined>]> = [
      ['a bus address pointing nowhere', { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/korvelin-bus' }],
      ['no bus at all', { DBUS_SESSION_BUS_ADDRESS: undefined, DISPLAY: undefined, XDG_RUNTIME_DIR: runtime }],
    ];
    try {
      for (const [name, env] of cases) {
        const w = await openWorld(dir, { env });
        // The stored broker accounts bring a second "Инвестиции" to the sidebar: the section's.
        await w.page.locator('.sidebar-sections').getByRole('button', { name: 'Инвестиции' }).click();
        const card = w.page.locator('.broker-link');
        await card.waitFor();
        await settled(w.backend);
        expect(await card.getByRole('alert').textContent(), name).toBe('хранилище секретов недоступно: нет сеансовой шины');
        const buttons = card.getByRole('button');
        expect(await buttons.allTextContents(), name).toEqual(['Подключить', 'Обновить']);
        for (const b of await buttons.all()) expect(await b.isDisabled(), name).toBe(true);
        expect(await card.textContent(), name).not.toMatch(/[A-Za-z]/);
        expect(await w.page.locator('.invest-tiles .key-figure-label').allTextContents(), name)
          .toEqual(['ИИС', 'Брокерский', 'Итог с 11.03.2021']);
        expect(await w.page.locator('.page-subtitle').textContent(), name).toBe('Т-Инвестиции: портфель на 05.05.2025');
        if (name === 'no bus at all') await saveScreenshots(w.page, 'invest-no-keyring');
      }
    } finally {
      rmSync(runtime, { recursive: true, force: true });
    }
  });
});
