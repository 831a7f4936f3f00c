// Every page's first visit in the browser, as a user meets it on the 120-month world:
// for each page, five times, a fresh stand and a fresh Chromium at 1280×800 open the
// overview, and once it has settled the page's sidebar entry is clicked. Measured from
// the click: when the last of the page's commands was answered ("answers"), and when the
// page had drawn two frames after that ("drawn"); beside them each command's own time
// and "drawing", drawn less the slowest command. The overview itself is measured from
// the start of the page's load. Every figure is the median of the five visits.
//
//   cd ui && npm run --silent bench:first-draw
//
// It needs the built stand and make-world (KORVELIN_STAND, KORVELIN_MAKE_WORLD, by
// default build/tests/…). KORVELIN_WORLD_120 names a world made before
// (make-world large --months 120 DIR); without it one is made in a temp folder and
// removed at the end. KORVELIN_FIRST_DRAW_PAGES limits the pages ("Аналитика,Выписки"),
// KORVELIN_FIRST_DRAW_VISITS the visits (5). The machine's load is printed with the
// figures: they mean little on a busy machine.
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { it } from 'vitest';
import { builtStand, makeWorld, type Backend, type CallRecord } from '../tests/e2e/backend';
import { openPage, type OpenPage } from '../tests/e2e/harness';

const run = promisify(execFile);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
for (const [variable, tool] of [['KORVELIN_STAND', 'korvelin-stand'], ['KORVELIN_MAKE_WORLD', 'make-world']] as const) {
  if (!process.env[variable]) process.env[variable] = path.join(root, 'build/tests', tool);
}

const visits = Number(process.env.KORVELIN_FIRST_DRAW_VISITS ?? 5);
const wanted = process.env.KORVELIN_FIRST_DRAW_PAGES?.split(',').map((p) => p.trim()).filter(Boolean);
const sections = ['Обзор', 'Лента', 'Аналитика', 'Распределение', 'Выписки', 'Полнота данных', 'Инвестиции', 'Налоги', 'Справочник'];

interface Visit {
  answers: number;
  drawn: number;
  commands: Map<string, number>;  // the slowest call of each command, ms
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

// The page's own clock in milliseconds since the epoch, as the stand's calls are timed.
const epoch = (t: number) => performance.timeOrigin + t;

// Records the time of every frame the page draws from now on.
async function watchFrames(o: OpenPage): Promise<void> {
  await o.page.evaluate(() => {
    const frames: number[] = [];
    (window as unknown as { __frames: number[] }).__frames = frames;
    const tick = () => {
      frames.push(performance.timeOrigin + performance.now());
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

const frames = (o: OpenPage) => o.page.evaluate(() => (window as unknown as { __frames: number[] }).__frames.slice());

// Until no call is pending and none began for `quiet` ms.
async function settled(backend: Backend, quiet = 500): Promise<void> {
  for (;;) {
    const last = backend.calls.at(-1);
    const busy = backend.calls.some((c) => c.end === null);
    if (!busy && (!last || performance.now() - Math.max(last.start, last.end ?? 0) >= quiet)) return;
    await new Promise((r) => setTimeout(r, 20));
  }
}

// The second frame drawn after `after` (epoch ms), waiting for it when it has not come yet.
async function secondFrameAfter(o: OpenPage, after: number): Promise<number> {
  for (;;) {
    const later = (await frames(o)).filter((t) => t > after);
    if (later.length >= 2) return later[1]!;
    await new Promise((r) => setTimeout(r, 20));
  }
}

function slowest(calls: CallRecord[]): Map<string, number> {
  const out = new Map<string, number>();
  for (const c of calls) out.set(c.name, Math.max(out.get(c.name) ?? 0, c.end! - c.start));
  return out;
}

async function visit(world: string, today: string, section: string): Promise<Visit> {
  const stand = builtStand(world, { today });
  let o: OpenPage | undefined;
  try {
    o = await openPage(stand);
    // The page's clock stays the real one: its frames and the stand's answers are timed on
    // one time line. Its "today" is the stand's.
    await o.page.setViewportSize({ width: 1280, height: 800 });
    const from = stand.calls.length;
    await o.page.reload();
    await watchFrames(o);
    await o.page.locator('.page-view').waitFor();
    await settled(stand);
    if (section === 'Обзор') {
      const calls = stand.calls.slice(from);
      const start = await o.page.evaluate(() => performance.timeOrigin);
      const answered = Math.max(...calls.map((c) => epoch(c.end!)));
      const drawn = await secondFrameAfter(o, answered);
      return { answers: answered - start, drawn: drawn - start, commands: slowest(calls) };
    }
    const button = o.page.locator('.sidebar-sections').getByRole('button', { name: section, exact: true });
    await button.waitFor();
    const before = stand.calls.length;
    const clicked = await button.evaluate((b) => {
      const t = performance.timeOrigin + performance.now();
      (b as HTMLElement).click();
      return t;
    });
    await settled(stand);
    const calls = stand.calls.slice(before);
    const answered = calls.length ? Math.max(...calls.map((c) => epoch(c.end!))) : clicked;
    const drawn = await secondFrameAfter(o, Math.max(answered, clicked));
    return { answers: Math.max(0, answered - clicked), drawn: drawn - clicked, commands: slowest(calls) };
  } finally {
    await o?.close();
    await stand.close();
  }
}

const ms = (x: number) => `${Math.round(x)}`.padStart(6);

it('first visits of every page on the 120-month world', async () => {
  let world = process.env.KORVELIN_WORLD_120 ?? '';
  let made = '';
  if (!world) {
    made = await mkdtemp(path.join(tmpdir(), 'korvelin-world-120-'));
    await makeWorld('large', made, { months: 120 });
    world = made;
  }
  if (!existsSync(path.join(world, 'data'))) throw new Error(`${world}: не папка данных мира`);
  const today = await worldLastDay(world);
  try {
    console.log(`мир ${world}, сегодня ${today}, визитов ${visits}, нагрузка ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
    console.log('страница              ответы  отрисовано  рисование  команды (самая долгая, мс)');
    for (const section of sections.filter((s) => !wanted || wanted.includes(s))) {
      const runs: Visit[] = [];
      for (let i = 0; i < visits; i++) runs.push(await visit(world, today, section));
      const names = [...new Set(runs.flatMap((r) => [...r.commands.keys()]))];
      const commandTimes = names.map((n) => [n, median(runs.map((r) => r.commands.get(n) ?? 0))] as const);
      const slowestCommand = Math.max(0, ...commandTimes.map(([, t]) => t));
      const drawn = median(runs.map((r) => r.drawn));
      console.log(
        `${section.padEnd(20)} ${ms(median(runs.map((r) => r.answers)))} ${ms(drawn)}     ${ms(drawn - slowestCommand)}     ` +
          commandTimes.map(([n, t]) => `${n} ${Math.round(t)}`).join(', '),
      );
    }
    console.log(`нагрузка после: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  } finally {
    if (made) await rm(made, { recursive: true, force: true });
  }
}, 3_600_000);

// The world's last operation day: its pages then show a whole month.
async function worldLastDay(world: string): Promise<string> {
  const db = path.join(world, 'data/korvelin.db');
  const { stdout } = await run('sqlite3', ['-readonly', db, 'SELECT MAX(date) FROM operation']);
  const day = stdout.trim();
  if (!/^\d{4}-\d\d-\d\d$/.test(day)) throw new Error(`${db}: последний день не прочитан`);
  return day;
}
