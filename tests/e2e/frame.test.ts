// The frame in the browser: sidebar, folding, privacy and the start-up banner.
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { builtStand, fakeBackend, type Backend } from './backend';
import { closeChecked, openPage, type OpenPage } from './harness';

const outputDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui/test-output');

// The stand cannot answer `overview` yet: the accounts come from the fake's fixture.
const withAccounts = () => fakeBackend();

let opened: OpenPage | undefined;
let backend: Backend | undefined;
let dataDir: string | undefined;

async function standOn(prepare: (dir: string) => Promise<void> = async () => {}) {
  dataDir = await mkdtemp(path.join(tmpdir(), 'korvelin-frame-data-'));
  await prepare(dataDir);
  return builtStand(dataDir);
}

async function open(width = 1280, answering: Backend = withAccounts()) {
  backend = answering;
  const o = await openPage(answering);
  opened = o;
  // The window opens at this size.
  await o.page.setViewportSize({ width, height: 800 });
  await o.page.reload();
  await o.page.locator('.version-footer').waitFor();
  return o;
}

async function openWithAccounts(width = 1280) {
  const o = await open(width);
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
  it('lists the accounts by bank with their status dots and balances', async () => {
    const o = await openWithAccounts();
    const rows = await o.page.locator('.account-list').evaluate((list) =>
      [...list.querySelectorAll('.fold-group')].map((g) => ({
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
    expect(rows).toEqual([
      {
        bank: 'Т-Банк',
        accounts: [
          ['Т-Банк Black', 'dot-good', 'Остаток на сегодня', '84\u00a0210\u00a0₽'],
          ['Т-Банк доллары', 'dot-good', 'Остаток на 5 марта', '13\u00a0200\u00a0$'],
          ['Вклад', 'dot-critical status-dot-hollow', 'Остатка нет — в выписках его нет, введите текущий', '—'],
        ],
      },
      {
        bank: 'Сбербанк',
        accounts: [['СберКарта', 'dot-warning', 'Остаток на 1 февраля — выписки старше двух недель', '12\u00a0600\u00a0₽']],
      },
      // The archive is closed unless one of its accounts is open.
      { bank: 'Архив · 1', accounts: [] },
    ]);
    await expect.poll(() => o.page.locator('.sidebar-heading-right').textContent()).toBe('≈\u00a01\u00a0291\u00a0810\u00a0₽');

    await o.page.getByRole('button', { name: 'Вклад' }).click();
    expect(await o.page.locator('.page-title').textContent()).toBe('Вклад');
    expect(await o.page.getByRole('button', { name: 'Вклад' }).getAttribute('aria-current')).toBe('page');
    await o.page.getByRole('button', { name: 'Лента' }).click();
    expect(await o.page.locator('.page-title').textContent()).toBe('Лента');
  });

  it('folds in a window of 1099 px and not in one of 1100 px', async () => {
    const o = await openWithAccounts(1099);
    expect(await sidebarWidth(o)).toBe(56);
    expect(await o.page.locator('.account-list').count()).toBe(0);
    await o.page.setViewportSize({ width: 1100, height: 800 });
    await expect.poll(() => sidebarWidth(o)).toBe(264);
    await o.page.setViewportSize({ width: 1099, height: 800 });
    await expect.poll(() => sidebarWidth(o)).toBe(56);
    // Unfolded by hand in a narrow window: for now only, never stored.
    await o.page.getByRole('button', { name: 'Развернуть боковую панель' }).click();
    expect(await sidebarWidth(o)).toBe(264);
    expect(await stored(o, 'korvelin.sidebar-folded')).toBeNull();
  });

  it('keeps the fold choice of a wide window in korvelin.sidebar-folded', async () => {
    const o = await openWithAccounts(1280);
    expect(await sidebarWidth(o)).toBe(264);
    await o.page.getByRole('button', { name: 'Свернуть боковую панель' }).click();
    expect(await sidebarWidth(o)).toBe(56);
    expect(await stored(o, 'korvelin.sidebar-folded')).toBe('1');
    await o.page.reload();
    await o.page.getByRole('button', { name: 'Развернуть боковую панель' }).waitFor();
    expect(await sidebarWidth(o)).toBe(56);
    await o.page.getByRole('button', { name: 'Развернуть боковую панель' }).click();
    expect(await stored(o, 'korvelin.sidebar-folded')).toBe('0');
    expect(await sidebarWidth(o)).toBe(264);
  });
});

describe('privacy toggle', () => {
  it('writes "1" and "0" to korvelin.private and blurs the figures', async () => {
    const o = await openWithAccounts();
    const look = () =>
      o.page.evaluate(() => ({
        attr: document.documentElement.hasAttribute('data-private'),
        filter: getComputedStyle(document.querySelector('.sidebar-item-right .num')!).filter,
      }));
    expect(await stored(o, 'korvelin.private')).toBe('0');
    expect(await look()).toEqual({ attr: false, filter: 'none' });

    await o.page.getByRole('button', { name: 'Скрыть цифры' }).click();
    expect(await stored(o, 'korvelin.private')).toBe('1');
    expect(await look()).toEqual({ attr: true, filter: 'blur(6px)' });
    const on = o.page.getByRole('button', { name: 'Показать цифры' });
    expect(await on.getAttribute('aria-pressed')).toBe('true');
    expect(await on.getAttribute('title')).toBe('Цифры скрыты — показать');

    // Still hidden after a restart, and shown again at once.
    await o.page.reload();
    await o.page.locator('.account-list').waitFor();
    expect(await look()).toEqual({ attr: true, filter: 'blur(6px)' });
    await o.page.getByRole('button', { name: 'Показать цифры' }).click();
    expect(await stored(o, 'korvelin.private')).toBe('0');
    expect(await look()).toEqual({ attr: false, filter: 'none' });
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
    await o.page.waitForTimeout(300);
    expect(await o.page.locator('.startup-banner').count()).toBe(0);
    expect(await o.page.getByText(/База не подготовлена/).count()).toBe(0);
  });
});

describe('frame screenshots', () => {
  it('saves the frame in the light and dark themes', async () => {
    const o = await openWithAccounts(1280);
    await mkdir(outputDir, { recursive: true });
    await o.page.evaluate(() => document.fonts.ready);
    for (const scheme of ['light', 'dark'] as const) {
      await o.page.emulateMedia({ colorScheme: scheme });
      await o.page.screenshot({ path: path.join(outputDir, `frame-${scheme}.png`) });
    }
  });
});
