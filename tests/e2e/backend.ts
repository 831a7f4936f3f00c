// What answers the page's commands in a browser test. The page only ever sees the bridge
// object; behind it stands the test stand process.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import type { FakeBroker } from './fakeBroker';

export type Reply = { ok: unknown } | { err: string };

// One command as the backend received it; `end` stays null until it is answered. Times are
// milliseconds of this process's clock (performance.now).
export interface CallRecord {
  name: string;
  args: unknown;
  start: number;
  end: number | null;
}

export interface Backend {
  invoke(cmd: string, args: unknown): Promise<Reply>;
  // Events the backend emits, to be handed to the page.
  onEvent(handler: (name: string, payload: unknown) => void): void;
  // Every command received, in order, for tests that count loads.
  readonly commands: string[];
  // The same calls with their arguments and when they started and were answered.
  readonly calls: CallRecord[];
  close(): Promise<void>;
}

export interface StandOptions {
  // Keep every line the stand writes, for `StandBackend.output`.
  keepOutput?: boolean;
  // Start it as the leader of its own process group, so that a stop reaches what it runs.
  ownGroup?: boolean;
  // Runs once the stand has ended.
  afterExit?: () => void;
}

// The test stand: one JSON line per call on standard input, one answer line per call on
// standard output (`{"id":1,"ok":…}` or `{"id":1,"err":"…"}`), events as
// `{"event":"books-changed","payload":null}` lines in between.
// An `env` value left undefined removes that variable from what the stand inherits.
export function standBackend(
  command: string, args: string[], env: Record<string, string | undefined>, options: StandOptions = {},
): Backend & { output(): string } {
  const child = spawn(command, args, {
    env: { ...process.env, ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
    detached: options.ownGroup ?? false,
  });
  const output: string[] = [];
  child.stderr.on('data', (chunk: Buffer) => {
    if (options.keepOutput) output.push(chunk.toString());
    process.stderr.write(chunk);
  });
  const waiting = new Map<number, (reply: Reply) => void>();
  const eventHandlers: Array<(name: string, payload: unknown) => void> = [];
  const commands: string[] = [];
  const calls: CallRecord[] = [];
  let nextId = 1;
  let exited = false;

  const fail = (why: string) => {
    for (const resolve of waiting.values()) resolve({ err: why });
    waiting.clear();
  };
  child.on('exit', (code, signal) => {
    exited = true;
    fail(`стенд завершился (${signal ?? code})`);
    options.afterExit?.();
  });
  child.on('error', (e) => {
    exited = true;
    fail(`стенд не запустился: ${e.message}`);
  });

  createInterface({ input: child.stdout }).on('line', (line) => {
    if (options.keepOutput) output.push(`${line}\n`);
    if (!line.trim()) return;
    let message: { id?: number; ok?: unknown; err?: unknown; event?: string; payload?: unknown };
    try {
      message = JSON.parse(line);
    } catch {
      throw new Error(`стенд прислал не JSON: ${line}`);
    }
    if (typeof message.event === 'string') {
      for (const h of eventHandlers) h(message.event, message.payload ?? null);
      return;
    }
    const resolve = message.id === undefined ? undefined : waiting.get(message.id);
    if (!resolve) throw new Error(`ответ стенда без запроса: ${line}`);
    waiting.delete(message.id!);
    resolve('err' in message ? { err: String(message.err) } : { ok: message.ok ?? null });
  });

  return {
    commands,
    calls,
    output: () => output.join(''),
    invoke(cmd, callArgs) {
      commands.push(cmd);
      const record: CallRecord = { name: cmd, args: callArgs ?? {}, start: performance.now(), end: null };
      calls.push(record);
      if (exited) {
        record.end = performance.now();
        return Promise.resolve({ err: 'стенд не работает' });
      }
      const id = nextId++;
      return new Promise<Reply>((resolve) => {
        waiting.set(id, (reply) => {
          record.end = performance.now();
          resolve(reply);
        });
        child.stdin.write(`${JSON.stringify({ id, cmd, args: callArgs ?? {} })}\n`);
      });
    },
    onEvent(handler) {
      eventHandlers.push(handler);
    },
    close() {
      if (exited) return Promise.resolve();
      return new Promise((resolve) => {
        child.once('exit', () => resolve());
        child.stdin.end();
        setTimeout(() => {
          if (exited) return;
          try {
            if (options.ownGroup && child.pid !== undefined) process.kill(-child.pid, 'SIGTERM');
            else child.kill('SIGTERM');
          } catch {
            // Gone meanwhile.
          }
        }, 2000).unref();
      });
    },
  };
}

// A program built beside the tests, whose path ctest passes in `variable`.
export function builtProgram(variable: string, name: string): string {
  const command = process.env[variable];
  if (!command) throw new Error(`${variable} не задан: укажите путь к собранному ${name} (ctest передаёт его сам)`);
  return command;
}

export interface StandChoice {
  // The loopback fake of the central bank that the stand's start-up refresh asks.
  cbrSite?: string;
  // The day the commands take as today ("YYYY-MM-DD"); the calendar's when absent.
  today?: string;
  // How long an export runs before it tells its progress; a second when absent.
  exportQuietMs?: number;
  // A loopback release feed and the file an installation replaces.
  update?: { feed: string; key: string; ca: string; target: string };
  // More environment for the stand, such as KORVELIN_ANON=1 for the anonymised display;
  // undefined removes an inherited variable.
  env?: Record<string, string | undefined>;
  // A running loopback broker (`startFakeBroker`, fakeBroker.ts). The stand then sends its
  // broker requests there over TLS, keeps the token in a throw-away keyring of its own
  // (tests/support/with_keyring.sh: a session bus and an unlocked keyring in a temp HOME,
  // gone with the stand), and finds a recording `xdg-open` first on its PATH: see
  // `StandBackend.opened` and `StandBackend.output`. Close the stand before the broker:
  //   const broker = await startFakeBroker();
  //   const stand = builtStand(dataDir, { today: '2025-05-05', broker });
  //   …
  //   await stand.close(); await broker.close();
  broker?: FakeBroker;
}

export interface StandBackend extends Backend {
  // Everything the stand wrote (answer and event lines, standard error); empty unless it
  // runs with `broker`. For checking that a secret never appears in it.
  output(): string;
  // Each argument the fake `xdg-open` got, in order; empty unless it runs with `broker`.
  opened(): string[];
}

const keyringWrapper = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../support/with_keyring.sh');

// A folder holding an `xdg-open` that appends each of its arguments, one a line, to
// `opened` in the same folder and succeeds.
function recordingOpener(): { bin: string; opened: () => string[]; remove: () => void } {
  const bin = mkdtempSync(path.join(tmpdir(), 'korvelin-opener-'));
  const log = path.join(bin, 'opened');
  writeFileSync(log, '');
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${log}'; done\n`,
    { mode: 0o700 });
  // What was recorded outlives the folder, which goes with the stand.
  let kept: string | null = null;
  const read = () => kept ?? readFileSync(log, 'utf8');
  return {
    bin,
    opened: () => read().split('\n').filter((l) => l !== ''),
    remove: () => {
      kept = read();
      rmSync(bin, { recursive: true, force: true });
    },
  };
}

// The built `korvelin-stand` (ctest passes its path in KORVELIN_STAND) on `dataDir`, which
// it prepares as the program does at start.
export function builtStand(dataDir: string, choice: StandChoice = {}): StandBackend {
  const stand = builtProgram('KORVELIN_STAND', 'korvelin-stand');
  const args = [
    '--data', dataDir,
    ...(choice.cbrSite ? ['--cbr-site', choice.cbrSite] : []),
    ...(choice.today ? ['--today', choice.today] : []),
    ...(choice.exportQuietMs !== undefined ? ['--export-quiet-ms', String(choice.exportQuietMs)] : []),
    ...(choice.update
      ? ['--update-feed', choice.update.feed, '--update-key', choice.update.key, '--update-ca', choice.update.ca,
        '--update-target', choice.update.target]
      : []),
  ];
  // The folder goes as --data; an inherited KORVELIN_DATA is no business of the stand's.
  const env = { ...choice.env, KORVELIN_DATA: undefined };
  if (!choice.broker) return { ...standBackend(stand, args, env), opened: () => [] };
  const opener = recordingOpener();
  const backend = standBackend(
    keyringWrapper,
    [stand, ...args, '--broker-site', choice.broker.site, '--broker-ca', choice.broker.ca],
    { ...env, PATH: `${opener.bin}:${process.env.PATH ?? '/usr/bin:/bin'}` },
    { keepOutput: true, ownGroup: true, afterExit: opener.remove },
  );
  return { ...backend, opened: opener.opened };
}

export type WorldSize = 'small' | 'large';

export interface WorldExtras {
  // The rows only the outside agent writes: its proposals.
  agent?: boolean;
  // How many months the history spans, when not the size's own.
  months?: number;
  // Every statement prints its opening and closing balance, chained from 1,000,000.00.
  balances?: boolean;
}

// Writes a seeded world (statements in roubles, dollars and yuan; the large one over more
// accounts and years) into `dataDir` with the built `make-world` (its path in
// KORVELIN_MAKE_WORLD).
export function makeWorld(size: WorldSize, dataDir: string, extras: WorldExtras = {}): Promise<void> {
  const command = builtProgram('KORVELIN_MAKE_WORLD', 'make-world');
  const args = [
    size, ...(extras.months ? ['--months', String(extras.months)] : []), ...(extras.agent ? ['--agent'] : []),
    ...(extras.balances ? ['--balances'] : []), dataDir,
  ];
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`make-world завершился с кодом ${code}`))));
  });
}

export function makeSmallWorld(dataDir: string): Promise<void> {
  return makeWorld('small', dataDir);
}
