import { access, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { builtStand, makeSmallWorld, type Backend } from './backend';
import { startFakeCbr } from './fakeCbr';
import { openPage, type OpenPage } from './harness';
import { settled } from './screens';
import { programVersion } from '../../ui/test/programVersion';

// One fresh data folder for the run, made ready by the stand's own start-up.
let dataDir = '';
beforeAll(async () => {
  dataDir = await mkdtemp(path.join(tmpdir(), 'korvelin-stand-data-'));
});
afterAll(async () => {
  if (dataDir) await rm(dataDir, { recursive: true, force: true });
});

let opened: OpenPage | undefined;
let backend: Backend | undefined;
const cleanups: Array<() => Promise<void>> = [];

// The page against the stand, against `other` where the stand cannot serve, or (null)
// without any bridge.
async function open(other?: Backend | null) {
  backend = other === undefined ? builtStand(dataDir) : (other ?? undefined);
  opened = await openPage(backend ?? null);
  return opened;
}

afterEach(async () => {
  const o = opened;
  opened = undefined;
  if (o) {
    // Every browser test: nothing left the page's own origin.
    expect(o.outside()).toEqual([]);
    await o.close();
  }
  await backend?.close();
  backend = undefined;
  // What the stand used, once it has ended.
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

const rootStyle = (o: OpenPage) =>
  o.page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    const roles = ['--surface', '--ink', '--ink-3', '--accent', '--warning-mark', '--critical'];
    return {
      roles: Object.fromEntries(roles.map((r) => [r, root.getPropertyValue(r).trim()])),
      scheme: root.colorScheme,
      body: getComputedStyle(document.body).backgroundColor,
    };
  });

describe('page', () => {
  it('shows the version from the stand with the embedded font and no refused content', async () => {
    const o = await open();
    await o.page.getByText(`Корвелин ${programVersion}`).waitFor();
    // The stand answered on the test's own folder, which its start-up made ready.
    expect(await backend!.invoke('about', {})).toMatchObject({
      ok: { version: programVersion, data_dir: dataDir, startup_error: null },
    });
    await access(path.join(dataDir, 'data', 'korvelin.db'));
    const fonts = await o.page.evaluate(async () => {
      await document.fonts.ready;
      return {
        cyrillic: document.fonts.check('13px "Inter Variable"', 'Корвелин'),
        loaded: [...document.fonts].filter((f) => f.status === 'loaded').length,
        family: getComputedStyle(document.body).fontFamily,
      };
    });
    expect(fonts.cyrillic).toBe(true);
    expect(fonts.loaded).toBeGreaterThan(0);
    expect(fonts.family).toMatch(/^"Inter Variable"/);
    expect(o.requests.some((u) => /\/assets\/inter-cyrillic-wght-normal-\w+\.woff2$/.test(u))).toBe(true);
    expect(o.problems.filter((p) => /Content Security Policy|Refused/.test(p))).toEqual([]);
    expect(backend!.commands).toContain('about');
  });

  it('switches colour roles between light and dark without a reload', async () => {
    const o = await open();
    await o.page.getByText(`Корвелин ${programVersion}`).waitFor();
    await o.page.emulateMedia({ colorScheme: 'light' });
    await o.page.evaluate(() => ((window as unknown as { stayed: boolean }).stayed = true));
    const light = await rootStyle(o);
    await o.page.emulateMedia({ colorScheme: 'dark' });
    const dark = await rootStyle(o);

    expect(light.roles).toEqual({
      '--surface': '#fcfcfb', '--ink': '#0b0b0b', '--ink-3': '#676561',
      '--accent': '#2774d2', '--warning-mark': '#fab219', '--critical': '#af3232',
    });
    expect(dark.roles).toEqual({
      '--surface': '#1a1a19', '--ink': '#f0efec', '--ink-3': '#9e9d98',
      '--accent': '#3987e5', '--warning-mark': '#fab219', '--critical': '#e87e7e',
    });
    expect([light.scheme, dark.scheme]).toEqual(['light', 'dark']);
    expect([light.body, dark.body]).toEqual(['rgb(252, 252, 251)', 'rgb(26, 26, 25)']);
    expect(await o.page.evaluate(() => (window as unknown as { stayed?: boolean }).stayed)).toBe(true);
  });

  it('blurs figures and private texts in private mode, keeping their size', async () => {
    const o = await open();
    await o.page.getByText(`Корвелин ${programVersion}`).waitFor();
    const probe = () =>
      o.page.evaluate(() => {
        const look = (e: Element) => {
          const s = getComputedStyle(e);
          return { filter: s.filter, select: s.userSelect, visibility: s.visibility, width: e.getBoundingClientRect().width };
        };
        return {
          num: look(document.getElementById('p-num')!),
          sensitive: look(document.getElementById('p-name')!),
          account: look(document.getElementById('p-account')!),
          chart: look(document.getElementById('p-chart')!),
          figures: getComputedStyle(document.getElementById('p-num')!).fontVariantNumeric,
        };
      });
    await o.page.evaluate(async () => {
      const add = (html: string) => document.body.insertAdjacentHTML('beforeend', html);
      add('<span id="p-num" class="num">1 234,50 ₽</span>');
      add('<span id="p-name" class="sensitive">Иван Петров</span>');
      add('<span id="p-account" class="selectable">40817810000000000001</span>');
      add('<svg width="200" height="40"><text id="p-chart" class="num" x="0" y="20">350 тыс</text></svg>');
      // The rouble sign's subset loads on first use; measure after it arrived.
      await document.fonts.load('13px "Inter Variable"', '1 234,50 ₽ Иван 350 тыс');
      await document.fonts.ready;
    });

    const open_ = await probe();
    await o.page.evaluate(() => document.documentElement.setAttribute('data-private', ''));
    const hidden = await probe();

    expect(open_.num).toMatchObject({ filter: 'none', visibility: 'visible' });
    expect(open_.figures).toBe('tabular-nums');
    expect(open_.account.select).toBe('text');
    expect(hidden.num).toMatchObject({ filter: 'blur(6px)', select: 'none', width: open_.num.width });
    expect(hidden.sensitive).toMatchObject({ filter: 'blur(6px)', select: 'none', width: open_.sensitive.width });
    expect(hidden.chart).toMatchObject({ filter: 'none', visibility: 'hidden', width: open_.chart.width });
    expect(hidden.account.select).toBe('text');

    await o.page.evaluate(() => document.documentElement.removeAttribute('data-private'));
    expect((await probe()).num.filter).toBe('none');
  });

  // The stand's start-up refresh finds new rates for the world's dollars and yuan at the
  // loopback fake, empties its cached book and emits "books-changed" once.
  it('reloads the overview exactly once on "books-changed" from the stand', async () => {
    const worldDir = await mkdtemp(path.join(tmpdir(), 'korvelin-stand-world-'));
    cleanups.push(() => rm(worldDir, { recursive: true, force: true }));
    const cbr = await startFakeCbr();
    cleanups.push(() => cbr.close());
    await makeSmallWorld(worldDir);
    const stand = builtStand(worldDir, { cbrSite: cbr.base });
    const events: string[] = [];
    stand.onEvent((name) => events.push(name));
    const o = await open(stand);
    const overviews = () => stand.commands.filter((c) => c === 'overview').length;
    await expect.poll(overviews).toBe(1);
    expect(events).toEqual([]);

    cbr.release();
    await expect.poll(() => events, { timeout: 90_000 }).toEqual(['books-changed']);
    await expect.poll(overviews).toBe(2);
    // Every call answered and none since: a third load would have been sent by now.
    await settled(stand);
    expect(overviews()).toBe(2);
    expect(events).toEqual(['books-changed']);
    expect(cbr.paths).toEqual(expect.arrayContaining(['/scripts/XML_valFull.asp', '/scripts/XML_dynamic.asp']));
  });

  it('outside the desktop window shows why no command works', async () => {
    const o = await open(null);
    await o.page.getByRole('alert').getByText('Окно запущено вне приложения Корвелин: команды недоступны').waitFor();
  });
});
