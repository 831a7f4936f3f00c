// The frame in the browser: sidebar, folding, privacy and the start-up banner.
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { builtStand, makeSmallWorld, type Backend } from './backend';
import { closeChecked, openPage, type OpenPage } from './harness';
import { settled } from './screens';

const outputDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui/test-output');

// The stand and the page both take this day as today, so that what the sidebar shows of
// the world does not drift with the calendar.
const today = '2025-05-05';

// What a user does on the small world before the sidebar shows every kind of dot: its
// statements carry no balances (only "Счёт alfa 2" has hand-entered ones), so two
// accounts get today's balance by hand, the yuan account among them with statements that
// end on 12 April; an account closed at zero goes to the archive.
const userEntries: ReadonlyArray<readonly [string, unknown]> = [
  ['set_snapshot', { account: 't-bank/schet-7', dayIso: today, amount: '1320.50', note: '' }],
  ['set_snapshot', { account: 'alfa/schet-8', dayIso: today, amount: '2500', note: '' }],
  ['set_snapshot', { account: 'ozon/schet-5', dayIso: today, amount: '0', note: 'закрыт' }],
  ['registry_edit', { edit: { op: 'set_archived', folder: 'ozon/schet-5', archived: true } }],
];

// One world for the tests that only look at it; each test runs its own stand on it.
let worldDir = '';
beforeAll(async () => {
  worldDir = await mkdtemp(path.join(tmpdir(), 'korvelin-frame-world-'));
  await makeSmallWorld(worldDir);
  const stand = builtStand(worldDir, { today });
  try {
    for (const [cmd, args] of userEntries) expect(await stand.invoke(cmd, args)).not.toHaveProperty('err');
  } finally {
    await stand.close();
  }
});
afterAll(async () => {
  if (worldDir) await rm(worldDir, { recursive: true, force: true });
});

let opened: OpenPage | undefined;
let backend: Backend | undefined;
let dataDir: string | undefined;

async function standOn(prepare: (dir: string) => Promise<void> = async () => {}) {
  dataDir = await mkdtemp(path.join(tmpdir(), 'korvelin-frame-data-'));
  await prepare(dataDir);
  return builtStand(dataDir);
}

async function open(width: number, answering: Backend, clock?: Date) {
  backend = answering;
  const o = await openPage(answering);
  opened = o;
  if (clock) await o.page.clock.setFixedTime(clock);
  // The window opens at this size.
  await o.page.setViewportSize({ width, height: 800 });
  await o.page.reload();
  await o.page.locator('.version-footer').waitFor();
  return o;
}

// The page on the world, with the browser's clock on the stand's today.
async function openWorld(width = 1280) {
  const o = await open(width, builtStand(worldDir, { today }), new Date(`${today}T12:00:00`));
  await o.page.waitForFunction(() => document.querySelector('.sidebar[data-folded]') || document.querySelector('.account-list'));
  return o;
}

afterEach(async () => {
  const o = opened;
  opened = undefined;
  try {
    await closeChecked(o);
  } finally {
    await backend?.close();
    backend = undefined;
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
    dataDir = undefined;
  }
});

const sidebarWidth = (o: OpenPage) =>
  o.page.locator('.sidebar').evaluate((e) => Math.round(e.getBoundingClientRect().width));
const stored = (o: OpenPage, key: string) => o.page.evaluate((k) => localStorage.getItem(k), key);

describe('sidebar', () => {
  it('lists the accounts by bank with their status dots and right-aligned balances', async () => {
    const o = await openWorld();
    const list = o.page.locator('.account-list');
    const groups = () =>
      list.evaluate((l) =>
        [...l.querySelectorAll('.fold-group')].map((g) => ({
          bank: g.querySelector('.fold-title')!.textContent,
          accounts: [...g.querySelectorAll('.sidebar-item')].map((item) => {
            const dot = item.querySelector('.status-dot')!;
            return [
              item.querySelector('.sidebar-item-label')!.textContent,
              [...dot.classList].filter((c) => c !== 'status-dot').join(' '),
              dot.getAttribute('aria-label'),
              item.querySelector('.sidebar-item-right')!.textContent,
            ];
          }),
        })),
      );
    const none = 'Остатка нет — в выписках его нет, введите текущий';
    const noBalance = (name: string) => [name, 'dot-critical status-dot-hollow', none, '—'];
    expect(await groups()).toEqual([
      {
        bank: 'Альфа-Банк',
        accounts: [
          ['Счёт alfa 2', 'dot-good', 'Остаток на сегодня', '1\u00a0001\u00a0289\u00a0₽'],
          ['Валютный CNY 8', 'dot-warning', 'Остаток на 5 мая — выписки старше двух недель', '2\u00a0500\u00a0¥'],
        ],
      },
      { bank: 'ДОМ.РФ', accounts: [noBalance('Счёт dom-rf 6')] },
      { bank: 'Сбербанк', accounts: [noBalance('Счёт sber 3')] },
      // Whole dollars, rounded half up.
      { bank: 'Т-Банк', accounts: [noBalance('Счёт t-bank 1'), ['Валютный USD 7', 'dot-good', 'Остаток на сегодня', '1\u00a0321\u00a0$']] },
      { bank: 'Яндекс Банк', accounts: [noBalance('Счёт yandex 4')] },
      // The archived account is not in its bank's group, and the archive is closed unless
      // one of its accounts is open.
      { bank: 'Архив · 1', accounts: [] },
    ]);
    // 1 001 289,03 + 2 500 ¥ + 1 320,50 $ at the world's last rates.
    expect(await o.page.locator('.sidebar-heading-right').textContent()).toBe('≈\u00a01\u00a0157\u00a0360\u00a0₽');

    // Every balance ends at its item's right edge (the seven outside the closed archive).
    const gaps = await list.evaluate((l) =>
      [...l.querySelectorAll('.sidebar-item')].map((item) => {
        const inner = item.getBoundingClientRect().right - parseFloat(getComputedStyle(item).paddingRight);
        return Math.round(inner - item.querySelector('.sidebar-item-right')!.getBoundingClientRect().right);
      }),
    );
    expect(gaps).toEqual(Array(7).fill(0));

    // Folded, a bank shows its sum in roubles: the dollars alone, the other account has none.
    await o.page.getByRole('button', { name: 'Т-Банк', exact: true }).click();
    expect(await o.page.locator('.fold-summary').allTextContents()).toEqual(['≈\u00a0123\u00a0592\u00a0₽']);
    expect(await o.page.getByRole('button', { name: 'Валютный USD 7' }).count()).toBe(0);
    await o.page.getByRole('button', { name: 'Архив · 1' }).click();
    expect((await groups()).at(-1)).toEqual({
      bank: 'Архив · 1',
      accounts: [['Счёт ozon 5', 'dot-neutral', 'В архиве: скрыт, но считается в капитале', '0\u00a0₽']],
    });

    // In the sidebar: the overview names the same accounts in its warnings.
    const sidebar = o.page.locator('.sidebar');
    await sidebar.getByRole('button', { name: 'Счёт sber 3' }).click();
    expect(await o.page.locator('.page-title').textContent()).toBe('Счёт sber 3');
    expect(await sidebar.getByRole('button', { name: 'Счёт sber 3' }).getAttribute('aria-current')).toBe('page');
    await sidebar.getByRole('button', { name: 'Лента' }).click();
    expect(await o.page.locator('.page-title').textContent()).toBe('Лента');
  });

  it('folds in a window of 1099 px and not in one of 1100 px', async () => {
    const o = await openWorld(1099);
    await expect.poll(() => sidebarWidth(o)).toBe(56);
    expect(await o.page.locator('.account-list').count()).toBe(0);
    await o.page.setViewportSize({ width: 1100, height: 800 });
    await expect.poll(() => sidebarWidth(o)).toBe(264);
    await o.page.setViewportSize({ width: 1099, height: 800 });
    await expect.poll(() => sidebarWidth(o)).toBe(56);
    // Unfolded by hand in a narrow window: for now only, never stored.
    await o.page.getByRole('button', { name: 'Развернуть боковую панель' }).click();
    await expect.poll(() => sidebarWidth(o)).toBe(264);
    expect(await stored(o, 'korvelin.sidebar-folded')).toBeNull();
  });

  it('keeps the fold choice of a wide window in korvelin.sidebar-folded', async () => {
    const o = await openWorld(1280);
    await expect.poll(() => sidebarWidth(o)).toBe(264);
    await o.page.getByRole('button', { name: 'Свернуть боковую панель' }).click();
    await expect.poll(() => sidebarWidth(o)).toBe(56);
    expect(await stored(o, 'korvelin.sidebar-folded')).toBe('1');
    await o.page.reload();
    await o.page.getByRole('button', { name: 'Развернуть боковую панель' }).waitFor();
    await expect.poll(() => sidebarWidth(o)).toBe(56);
    await o.page.getByRole('button', { name: 'Развернуть боковую панель' }).click();
    expect(await stored(o, 'korvelin.sidebar-folded')).toBe('0');
    await expect.poll(() => sidebarWidth(o)).toBe(264);
  });
});

describe('section hints', () => {
  it('close when their item is clicked and leave the page free', async () => {
    const o = await openWorld();
    const tip = o.page.getByRole('tooltip');
    const item = o.page.locator('.sidebar').getByRole('button', { name: 'Налоги' });
    await item.hover();
    await expect.poll(() => tip.locator('.tip-title').allTextContents()).toEqual(['Налоги']);
    await item.click();
    expect(await o.page.locator('.page-title').textContent()).toBe('Налоги');
    await expect.poll(() => tip.count()).toBe(0);
    // The pointer still rests on the item: the hint stays closed, and the page's own
    // controls take the clicks.
    const year = o.page.getByRole('radiogroup', { name: 'Год' }).getByRole('radio').first();
    await year.click({ trial: true });
    expect(await tip.count()).toBe(0);
    await mkdir(outputDir, { recursive: true });
    await o.page.evaluate(() => document.fonts.ready);
    await o.page.screenshot({ path: path.join(outputDir, 'frame-hint-after-click.png'), clip: { x: 0, y: 0, width: 900, height: 400 } });
  });
});

describe('dot legend', () => {
  it('reads in sentence case inside the capitalised accounts heading', async () => {
    const o = await openWorld();
    await o.page.locator('.sidebar-heading').getByRole('button', { name: 'Цвет точки у счёта' }).click();
    const tip = o.page.getByRole('tooltip');
    await tip.waitFor();
    // innerText is the text as drawn, after the case transform.
    const look = await tip.evaluate((t) =>
      [t.querySelector('.tip-title')!, ...t.querySelectorAll('.dot-legend-row span:last-child, .dot-legend-note')].map((e) => {
        const style = getComputedStyle(e);
        return [(e as HTMLElement).innerText, style.textTransform, style.letterSpacing, style.fontWeight];
      }),
    );
    expect(look).toEqual([
      ['Цвет точки у счёта', 'none', 'normal', '600'],
      ['актуален: остаток из свежей выписки', 'none', 'normal', '400'],
      ['выписки старше двух недель — остаток мог измениться', 'none', 'normal', '400'],
      ['остатка нет — введите текущий на странице счёта', 'none', 'normal', '400'],
      ['в архиве: скрыт, но считается в капитале', 'none', 'normal', '400'],
      ['Наведите на счёт — дата остатка.', 'none', 'normal', '400'],
    ]);
    // Around it, the heading stays in capitals.
    expect(await o.page.locator('.sidebar-heading').evaluate((e) => getComputedStyle(e).textTransform)).toBe('uppercase');
    await mkdir(outputDir, { recursive: true });
    await o.page.evaluate(() => document.fonts.ready);
    await o.page.screenshot({ path: path.join(outputDir, 'frame-dot-legend.png'), clip: { x: 0, y: 0, width: 640, height: 560 } });
  });
});

describe('privacy toggle', () => {
  it('writes "1" and "0" to korvelin.private and blurs the figures', async () => {
    const o = await openWorld();
    const look = () =>
      o.page.evaluate(() => ({
        attr: document.documentElement.hasAttribute('data-private'),
        filter: getComputedStyle(document.querySelector('.sidebar-item-right .num')!).filter,
      }));
    expect(await stored(o, 'korvelin.private')).toBe('0');
    await expect.poll(look).toEqual({ attr: false, filter: 'none' });

    await o.page.getByRole('button', { name: 'Скрыть цифры' }).click();
    expect(await stored(o, 'korvelin.private')).toBe('1');
    await expect.poll(look).toEqual({ attr: true, filter: 'blur(6px)' });
    const on = o.page.getByRole('button', { name: 'Показать цифры' });
    expect(await on.getAttribute('aria-pressed')).toBe('true');
    expect(await on.getAttribute('title')).toBe('Цифры скрыты — показать');

    // Still hidden after a restart, and shown again at once.
    await o.page.reload();
    await o.page.locator('.account-list').waitFor();
    await expect.poll(look).toEqual({ attr: true, filter: 'blur(6px)' });
    await o.page.getByRole('button', { name: 'Показать цифры' }).click();
    expect(await stored(o, 'korvelin.private')).toBe('0');
    await expect.poll(look).toEqual({ attr: false, filter: 'none' });
  });
});

describe('start-up banner', () => {
  it('shows the stand\'s start-up error above the screen, as the stand words it', async () => {
    const stand = await standOn(async (dir) => {
      await mkdir(path.join(dir, 'data'));
      await writeFile(path.join(dir, 'data', 'korvelin.db'), 'это не база');
    });
    const o = await open(1280, stand);
    const reply = (await stand.invoke('about', {})) as { ok: { startup_error: string } };
    expect(reply.ok.startup_error).toMatch(/^база: /);
    await expect
      .poll(() => o.page.locator('.startup-banner [role="alert"]').textContent())
      .toBe(`База не подготовлена: ${reply.ok.startup_error}`);
    // Above the screen.
    const order = await o.page.evaluate(() => {
      const banner = document.querySelector('.startup-banner')!;
      const view = document.querySelector('.page-view')!;
      return banner.compareDocumentPosition(view) & Node.DOCUMENT_POSITION_FOLLOWING;
    });
    expect(order).toBeTruthy();
  });

  it('takes no space on a folder the stand prepared', async () => {
    const o = await open(1280, await standOn());
    await o.page.locator('.page-view').waitFor();
    await expect.poll(() => backend!.commands.filter((c) => c === 'about').length).toBeGreaterThan(0);
    // Every load answered and painted: the banner shows now or never.
    await settled(backend!);
    expect(await o.page.locator('.startup-banner').count()).toBe(0);
    expect(await o.page.getByText(/База не подготовлена/).count()).toBe(0);
  });
});

describe('frame screenshots', () => {
  it('saves the frame in the light and dark themes', async () => {
    const o = await openWorld(1280);
    await mkdir(outputDir, { recursive: true });
    await o.page.evaluate(() => document.fonts.ready);
    for (const scheme of ['light', 'dark'] as const) {
      await o.page.emulateMedia({ colorScheme: scheme });
      await o.page.screenshot({ path: path.join(outputDir, `frame-${scheme}.png`) });
    }
  });
});
