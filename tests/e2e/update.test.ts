// The update flow in the browser against the stand: what is new after an update, the
// history of changes, and one click that downloads, verifies and installs a release from
// a loopback feed in place of a copy of the program.
import { copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { builtStand, makeSmallWorld, type Backend } from './backend';
import { startFakeUpdateFeed, type FakeUpdateFeed } from './fakeUpdateFeed';
import { closeChecked, openPage, type OpenPage } from './harness';
import { programVersion } from '../../ui/test/programVersion';

const outputDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui/test-output');
const today = '2025-05-05';

// The release the feed offers: the next minor version after the running one.
const [major, minor] = programVersion.split('.').map(Number);
const offered = `${major}.${minor! + 1}.0`;
const pattern = (text: string) => text.replaceAll('.', '\\.');

let opened: OpenPage | undefined;
let backend: Backend | undefined;
let feed: FakeUpdateFeed | undefined;
let workDir: string | undefined;

afterEach(async () => {
  const o = opened;
  opened = undefined;
  try {
    await closeChecked(o);
  } finally {
    await backend?.close();
    backend = undefined;
    await feed?.close();
    feed = undefined;
    if (workDir) await rm(workDir, { recursive: true, force: true });
    workDir = undefined;
  }
});

describe('update', () => {
  it('shows what is new since 1.21.0, then installs the next version from the feed with its progress', async () => {
    workDir = await mkdtemp(path.join(tmpdir(), 'korvelin-update-'));
    const dataDir = path.join(workDir, 'data-folder');
    await makeSmallWorld(dataDir);
    // The version that ran before this start.
    await writeFile(path.join(dataDir, 'data', 'app-version'), '1.21.0');
    // 64 KiB pieces 150 ms apart: the download takes a couple of seconds to watch.
    feed = await startFakeUpdateFeed(path.join(workDir, 'feed'), offered, 150);
    await mkdir(path.join(workDir, 'bin'));
    const target = path.join(workDir, 'bin', 'korvelin');
    await writeFile(target, '#!/bin/sh\necho old\n', { mode: 0o755 });
    await copyFile(target, path.join(workDir, 'old-program'));

    backend = builtStand(dataDir, {
      today,
      update: { feed: feed.feed, key: feed.key, ca: feed.ca, target },
    });
    const o = await openPage(backend);
    opened = o;
    await o.page.setViewportSize({ width: 1280, height: 800 });
    const { page } = o;

    // What is new: the releases after 1.21.0, newest first, the running one marked.
    const news = page.getByRole('dialog', { name: `Корвелин обновился до ${programVersion}` });
    await news.waitFor();
    const whatsNew = await news.locator('.release-version').allTextContents();
    expect(whatsNew[0]).toBe(programVersion);
    expect(whatsNew.slice(-2)).toEqual(['1.22.1', '1.22.0']);
    expect(await news.locator('.release-head').first().textContent())
      .toMatch(new RegExp(`^${pattern(programVersion)}\\d\\d\\.\\d\\d\\.\\d{4}установлена$`));
    await mkdir(outputDir, { recursive: true });
    await page.screenshot({ path: path.join(outputDir, 'update-whats-new.png') });

    await news.getByRole('button', { name: 'Вся история изменений' }).click();
    const history = page.getByRole('dialog', { name: 'История изменений' });
    await history.waitFor();
    expect(await news.count()).toBe(0);
    // Every release down to the first; what was new is the part above 1.21.0.
    const releases = await history.locator('.release-version').allTextContents();
    expect(releases.slice(0, whatsNew.length + 1)).toEqual([...whatsNew, '1.21.0']);
    expect(releases.at(-1)).toBe('1.0.0');
    expect(new Set(releases).size).toBe(releases.length);
    // The service line of 1.15.1 is not shown, its useful sub-item is.
    const patch = history.locator('.release').filter({ has: page.locator('.release-version', { hasText: /^1\.15\.1$/ }) });
    expect(await patch.textContent()).toContain('заголовки разделов, области жирным, подпункты списком');
    expect(await patch.textContent()).not.toContain('стенд');
    await page.screenshot({ path: path.join(outputDir, 'update-history.png') });
    await history.getByRole('button', { name: 'Закрыть' }).click();
    await history.waitFor({ state: 'detached' });

    // The check at start found the release; one click takes it.
    const offer = page.getByRole('button', { name: `Обновить до ${offered}: скачать, установить и перезапустить` });
    await offer.waitFor();
    await offer.hover();
    await page.getByRole('tooltip').waitFor();
    await page.screenshot({ path: path.join(outputDir, 'update-offer.png') });
    await offer.click();

    const button = page.locator('.update-button');
    const downloadingLabel = `^Скачиваю ${pattern(offered)} — \\d+%$`;
    await page.waitForFunction((label) =>
      new RegExp(label).test(document.querySelector('.update-button')?.getAttribute('aria-label') ?? ''), downloadingLabel);
    const downloading = await button.getAttribute('aria-label');
    await page.screenshot({ path: path.join(outputDir, 'update-downloading.png') });
    await page.locator('.sidebar-footer').screenshot({ path: path.join(outputDir, 'update-downloading-footer.png') });
    await page.waitForFunction(() =>
      document.querySelector('.update-button')?.getAttribute('aria-label') === 'Устанавливаю, Корвелин перезапустится…');
    expect(downloading).toMatch(new RegExp(downloadingLabel));
    expect(await button.getAttribute('aria-busy')).toBe('true');

    // The copy of the program is now the package, verified before it was put in place.
    const expected = await readFile(feed.package);
    await expect.poll(async () => (await readFile(target)).equals(expected), { timeout: 90_000 }).toBe(true);
    expect(backend.commands.filter((c) => c === 'update_install')).toHaveLength(1);
  });
});
