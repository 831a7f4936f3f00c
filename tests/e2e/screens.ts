// Support for the browser tests of screens: one seeded world per test file (copied for
// tests that write), the page on that world with the stand and the browser clock on one
// day, and screenshots in both themes.
import { cp, mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { builtStand, makeWorld, type Backend, type WorldExtras, type WorldSize } from './backend';
import type { FakeBroker } from './fakeBroker';
import { closeChecked, distDir, openPage, type OpenPage } from './harness';

export const outputDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui/test-output');

// The day the screen tests take as today, unless a test names its own.
export const worldToday = '2025-05-05';

export interface SharedWorld {
  // The world's folder, for tests that only look at it.
  readonly dir: string;
  // A fresh copy of the world, for a test that writes; removed with the world.
  copy(): Promise<string>;
}

// Commands a test file runs on the world once, before its tests, as a user would have.
export type WorldEntries = ReadonlyArray<readonly [string, unknown]>;

async function tempDir(label: string): Promise<string> {
  return mkdtemp(path.join(tmpdir(), `korvelin-${label}-`));
}

// Makes the world once for the calling test file (in its beforeAll) and removes it and
// its copies after the file's last test.
export function sharedWorld(size: WorldSize, entries: WorldEntries = [], today = worldToday, extras: WorldExtras = {}): SharedWorld {
  const folders: string[] = [];
  let dir = '';
  beforeAll(async () => {
    dir = await tempDir(`${size}-world`);
    folders.push(dir);
    await makeWorld(size, dir, extras);
    if (entries.length === 0) return;
    const stand = builtStand(dir, { today });
    try {
      for (const [cmd, args] of entries) expect(await stand.invoke(cmd, args), cmd).not.toHaveProperty('err');
    } finally {
      await stand.close();
    }
  });
  afterAll(async () => {
    for (const f of folders.splice(0)) await rm(f, { recursive: true, force: true });
  });
  return {
    get dir() {
      if (!dir) throw new Error('мир ещё не создан: обращайтесь к нему внутри тестов');
      return dir;
    },
    async copy() {
      const copy = await tempDir(`${size}-copy`);
      folders.push(copy);
      await cp(dir, copy, { recursive: true });
      return copy;
    },
  };
}

const scratch: string[] = [];
afterAll(async () => {
  for (const f of scratch.splice(0)) await rm(f, { recursive: true, force: true });
});

// An empty data folder, which the stand prepares as the program does on a first start;
// removed after the file's last test.
export async function freshFolder(): Promise<string> {
  const dir = await tempDir('fresh');
  scratch.push(dir);
  return dir;
}

export interface WorldPage {
  page: Page;
  opened: OpenPage;
  backend: Backend;
}

export interface WorldChoice {
  today?: string;
  width?: number;
  height?: number;
  // What stands between the page and the stand, such as a pass-through that refuses a call.
  through?: (stand: Backend) => Backend;
  // More environment for the stand; undefined removes an inherited variable.
  env?: Record<string, string | undefined>;
  // A loopback broker: the stand then runs in a throw-away keyring (see `builtStand`).
  broker?: FakeBroker;
  // The locale of the stand and the browser, such as "C.UTF-8" of a bare system.
  lang?: string;
  // How long an export runs before the stand tells its progress.
  exportQuietMs?: number;
}

const sessions: WorldPage[] = [];

// After every test of a file that opens worlds: the page is checked and closed (nothing
// outside the origin, no page error) and the stand stops.
afterEach(async () => {
  for (const s of sessions.splice(0)) {
    try {
      await closeChecked(s.opened);
    } finally {
      await s.backend.close();
    }
  }
});

// The page on `dir`, with the stand and the browser's clock both on `today`, once the
// frame has drawn the books (the sidebar's accounts, or its empty state).
export async function openWorld(dir: string, choice: WorldChoice = {}): Promise<WorldPage> {
  const today = choice.today ?? worldToday;
  const env = choice.lang === undefined ? choice.env : { ...choice.env, LANG: choice.lang, LC_ALL: choice.lang, LANGUAGE: undefined };
  const stand = builtStand(dir, {
    today, ...(env && { env }), ...(choice.broker && { broker: choice.broker }),
    ...(choice.exportQuietMs !== undefined && { exportQuietMs: choice.exportQuietMs }),
  });
  const backend = choice.through ? choice.through(stand) : stand;
  let opened: OpenPage;
  try {
    opened = await openPage(backend, { root: distDir, page: 'index.html', ...(choice.lang !== undefined && { lang: choice.lang }) });
  } catch (e) {
    await backend.close();
    throw e;
  }
  const session = { page: opened.page, opened, backend };
  sessions.push(session);
  await opened.page.clock.setFixedTime(new Date(`${today}T12:00:00`));
  await opened.page.setViewportSize({ width: choice.width ?? 1280, height: choice.height ?? 800 });
  await opened.page.reload();
  await opened.page.locator('.page-view').waitFor();
  return session;
}

// How often each command was called since `from` (an index into the call log).
export function callCounts(backend: Backend, from = 0): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const c of backend.calls.slice(from)) counts[c.name] = (counts[c.name] ?? 0) + 1;
  return counts;
}

// Waits until no command is pending and none started for `quietMs`.
export async function settled(backend: Backend, quietMs = 300): Promise<void> {
  await expect
    .poll(() => {
      const last = backend.calls.at(-1);
      if (!last) return true;
      const busy = backend.calls.some((c) => c.end === null);
      return !busy && performance.now() - Math.max(last.start, last.end ?? 0) >= quietMs;
    }, { timeout: 90_000, interval: 50 })
    .toBe(true);
}

// Lets colour transitions (a theme switch) run to their end before a picture is taken.
export async function transitionsDone(page: Page): Promise<void> {
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))));
}

// ui/test-output/{name}-light.png and {name}-dark.png of the page as it stands. The
// window grows for the pictures until the screen's own scroll area shows whole, unless the
// picture is of the window at its size (a dialog over the screen).
export async function saveScreenshots(page: Page, name: string, { grow = true } = {}): Promise<void> {
  await mkdir(outputDir, { recursive: true });
  await page.evaluate(() => document.fonts.ready);
  const viewport = page.viewportSize();
  const hidden = !grow ? 0 : await page.evaluate(() => {
    const scroller = document.querySelector('.page');
    return scroller ? Math.max(0, scroller.scrollHeight - scroller.clientHeight) : 0;
  });
  if (viewport && hidden > 0) await page.setViewportSize({ width: viewport.width, height: viewport.height + hidden });
  try {
    for (const scheme of ['light', 'dark'] as const) {
      await page.emulateMedia({ colorScheme: scheme });
      await transitionsDone(page);
      await page.screenshot({ path: path.join(outputDir, `${name}-${scheme}.png`) });
    }
  } finally {
    await page.emulateMedia({ colorScheme: null });
    if (viewport && hidden > 0) await page.setViewportSize(viewport);
  }
}
