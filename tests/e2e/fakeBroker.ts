// The loopback HTTPS broker of the C++ tests (the built `fake-broker`, its path in
// KORVELIN_FAKE_BROKER): the two-account world of the synchronisation tests, behind a
// throw-away certificate. Hand it to `builtStand` as `broker`.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { afterAll, beforeAll } from 'vitest';
import { builtProgram } from './backend';

export interface FakeBroker {
  site: string;  // https://127.0.0.1:PORT
  ca: string;    // the certificate the stand must trust
  // Stops the fake and removes its certificate folder.
  close(): Promise<void>;
}

export function startFakeBroker(): Promise<FakeBroker> {
  const command = builtProgram('KORVELIN_FAKE_BROKER', 'fake-broker');
  const dir = mkdtempSync(path.join(tmpdir(), 'korvelin-broker-'));
  const child = spawn(command, [dir], { stdio: ['pipe', 'pipe', 'inherit'] });
  const ended = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  const cleanUp = () => rmSync(dir, { recursive: true, force: true });
  return new Promise((resolve, reject) => {
    child.once('error', (e) => {
      cleanUp();
      reject(e);
    });
    child.once('exit', (code) => {
      cleanUp();
      reject(new Error(`fake-broker завершился с кодом ${code}`));
    });
    createInterface({ input: child.stdout }).once('line', (line) => {
      const where = JSON.parse(line) as { site: string; ca: string };
      resolve({
        site: where.site,
        ca: where.ca,
        async close() {
          child.stdin.end();
          await ended;
          cleanUp();
        },
      });
    });
  });
}

// A token of the broker's form (20 characters), as a user pastes one.
export const brokerToken = 't.Ab3-Cd4_Ef5.Gh6Ij7';

// One fake broker for the calling test file: started before its first test, stopped after
// its last (the stands stop after each test, before it); `broker()` hands it out inside
// the tests.
export function sharedBroker(): () => FakeBroker {
  let broker: FakeBroker | undefined;
  beforeAll(async () => {
    broker = await startFakeBroker();
  });
  afterAll(async () => {
    await broker?.close();
  });
  return () => {
    if (!broker) throw new Error('брокер ещё не запущен: обращайтесь к нему внутри тестов');
    return broker;
  };
}
