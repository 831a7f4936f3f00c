// Serves the built interface to Debian's Chromium with the program's content policy and
// puts a bridge object into the page that forwards every command to a backend.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { expect } from 'vitest';
import type { Backend } from './backend';

const here = path.dirname(fileURLToPath(import.meta.url));
export const distDir = path.resolve(here, '../../ui/dist');
// The test-only pages that mount single components (ui/test/pages/, built beside dist).
export const testPagesDir = path.resolve(here, '../../ui/dist-test');

export const origin = 'http://korvelin.test';

// The policy the shell sends with its pages.
export const contentPolicy =
  "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'none'";

const browserPath = '/usr/bin/chromium';
const browserFlags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run',
];

const mediaTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
};

export interface OpenPage {
  page: Page;
  // Every address the page asked for, and those of them outside its origin.
  requests: string[];
  outside: () => string[];
  // Content-policy refusals and page errors seen in the console.
  problems: string[];
  close(): Promise<void>;
}

// The bridge as the shell defines it: frozen, `invoke` settles with the answer or rejects
// with the message text, events come through `_emit`.
function installBridge() {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const send = (cmd: string, args: unknown) =>
    (window as unknown as { __korvelinStand: (cmd: string, args: unknown) => Promise<{ ok?: unknown; err?: string }> })
      .__korvelinStand(cmd, args);
  Object.defineProperty(window, '__KORVELIN_BRIDGE__', {
    value: Object.freeze({
      invoke: (cmd: string, args: unknown) =>
        send(cmd, args).then((reply) => ('err' in reply ? Promise.reject(reply.err) : reply.ok)),
      listen: (event: string, handler: (payload: unknown) => void) => {
        const set = handlers.get(event) ?? new Set();
        set.add(handler);
        handlers.set(event, set);
        return () => void set.delete(handler);
      },
      _emit: (event: string, payload: unknown) => {
        for (const h of handlers.get(event) ?? []) h(payload);
      },
    }),
  });
}

async function serve(context: BrowserContext, requests: string[], root: string) {
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== origin) return route.abort('blockedbyclient');
    const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
    const file = path.resolve(root, name);
    const ext = path.extname(file);
    if (!file.startsWith(root + path.sep) || !(ext in mediaTypes)) {
      return route.fulfill({ status: 404, body: '' });
    }
    try {
      const body = await readFile(file);
      return route.fulfill({
        status: 200,
        body,
        headers: { 'content-type': mediaTypes[ext]!, 'content-security-policy': contentPolicy },
      });
    } catch {
      return route.fulfill({ status: 404, body: '' });
    }
  });
  context.on('request', (r) => requests.push(r.url()));
}

export interface PageChoice {
  // The folder served as the origin's root, and the page opened in it.
  root: string;
  page: string;
  // The browser process's locale (LANG), as the window's process would pass it on.
  lang?: string;
}

// `backend` null opens the page as an ordinary browser would, without the bridge.
export async function openPage(
  backend: Backend | null,
  choice: PageChoice = { root: distDir, page: 'index.html' },
): Promise<OpenPage> {
  const profile = await mkdtemp(path.join(tmpdir(), 'korvelin-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath,
    headless: true,
    args: browserFlags,
    chromiumSandbox: false,
    ...(choice.lang !== undefined && { env: { ...process.env, LANG: choice.lang, LC_ALL: choice.lang, LANGUAGE: '' } }),
  });
  const requests: string[] = [];
  const problems: string[] = [];
  try {
    await serve(context, requests, choice.root);
    if (backend) {
      await context.exposeBinding('__korvelinStand', (_source, cmd: string, args: unknown) => backend.invoke(cmd, args));
      await context.addInitScript(installBridge);
    }
    const page = context.pages()[0] ?? (await context.newPage());
    page.on('console', (m) => {
      if (m.type() === 'error') problems.push(m.text());
    });
    page.on('pageerror', (e) => problems.push(e.message));
    backend?.onEvent((name, payload) => {
      page
        .evaluate(([n, p]) => (window as unknown as { __KORVELIN_BRIDGE__: { _emit(n: string, p: unknown): void } })
          .__KORVELIN_BRIDGE__._emit(n, p), [name, payload] as const)
        .catch(() => undefined);
    });
    await page.goto(`${origin}/${choice.page}`);
    return {
      page,
      requests,
      outside: () => requests.filter((u) => !u.startsWith(`${origin}/`) && !u.startsWith('data:')),
      problems,
      async close() {
        await context.close();
        await rm(profile, { recursive: true, force: true });
      },
    };
  } catch (e) {
    await context.close();
    await rm(profile, { recursive: true, force: true });
    throw e;
  }
}

// After every browser test: nothing left the page's own origin and nothing went wrong in it.
export async function closeChecked(o: OpenPage | undefined): Promise<void> {
  if (!o) return;
  try {
    expect(o.outside()).toEqual([]);
    expect(o.problems).toEqual([]);
  } finally {
    await o.close();
  }
}
