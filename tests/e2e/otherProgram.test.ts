// Two programs on one data folder, as when the companion tool or a second window imports
// while this window stands idle: the window learns of it without a click.
import { describe, expect, it } from 'vitest';
import { builtStand } from './backend';
import { openWorld, settled, sharedWorld, worldToday } from './screens';
import { tbankStatementPdf } from './statementPdf';

const world = sharedWorld('small');

describe('another program on the same folder', () => {
  it('reaches the idle overview: the adopted account shows in the sidebar within 5 s, after one books-changed and no command', async () => {
    const dir = await world.copy();
    const w = await openWorld(dir);
    // The page's start ends with its update check, asked once the footer has the version
    // (after a frame is drawn): waited for, not guessed from a quiet spell.
    const last = (name: string) => [...w.backend.calls].reverse().find((c) => c.name === name);
    await expect.poll(() => {
      const about = last('about');
      const check = last('update_check');
      return about !== undefined && check !== undefined && check.start > about.start && check.end !== null;
    }, { timeout: 90_000, interval: 50 }).toBe(true);
    await settled(w.backend);
    const labels = () => w.page.locator('.sidebar .sidebar-item-label').allTextContents();
    expect(await labels()).not.toContain('Накопительный');
    const events: Array<{ name: string; at: number }> = [];
    w.backend.onEvent((name) => events.push({ name, at: performance.now() }));
    const from = w.backend.calls.length;

    const pdf = await tbankStatementPdf({
      account: '40817810000000012345', from: '2025-05-01', to: '2025-05-04', made: '2025-05-05',
      rows: [
        { day: '2025-05-01', kopecks: -45_000, description: 'Кофейня' },
        { day: '2025-05-03', kopecks: 500_000, description: 'Перевод от Анны' },
      ],
    });
    const other = builtStand(dir, { today: worldToday });
    let adopted: number;
    try {
      const imported = await other.invoke('import_pdf', { name: 'tbank-12345.pdf', data: Array.from(pdf) });
      expect(imported).not.toHaveProperty('err');
      const adopt = await other.invoke('adopt_pdf', { inbox: 'tbank-12345.pdf', folder: null, name: 'Накопительный' });
      expect(adopt).not.toHaveProperty('err');
      adopted = performance.now();
    } finally {
      await other.close();
    }

    await expect.poll(labels, { timeout: 5000, interval: 50 }).toContain('Накопительный');
    expect(performance.now() - adopted).toBeLessThan(5000);
    await settled(w.backend);
    expect(events.map((e) => e.name)).toEqual(['books-changed']);
    // Nothing was asked before the event: the window was idle and learnt of it by itself.
    const asked = w.backend.calls.slice(from);
    expect(asked.filter((c) => c.start < events[0]!.at)).toEqual([]);
    expect(asked.map((c) => c.name)).toContain('overview');
  });
});
