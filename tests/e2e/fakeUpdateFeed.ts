// The loopback HTTPS release feed of the C++ tests (the built `fake-update-feed`, its path
// in KORVELIN_FAKE_UPDATE_FEED): it offers one version whose package is signed by a
// throw-away key, and says where its key, certificate and package lie.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { builtProgram } from './backend';

export interface FakeUpdateFeed {
  feed: string;  // the manifest's https address on 127.0.0.1
  key: string;   // the public key file
  ca: string;    // the feed's certificate
  package: string;  // the bytes offered, as a file
  close(): Promise<void>;
}

export function startFakeUpdateFeed(dir: string, version: string, paceMs: number): Promise<FakeUpdateFeed> {
  const command = builtProgram('KORVELIN_FAKE_UPDATE_FEED', 'fake-update-feed');
  const child = spawn(command, [dir, version, String(paceMs)], { stdio: ['pipe', 'pipe', 'inherit'] });
  const ended = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`fake-update-feed завершился с кодом ${code}`)));
    createInterface({ input: child.stdout }).once('line', (line) => {
      const where = JSON.parse(line) as Omit<FakeUpdateFeed, 'close'>;
      resolve({
        ...where,
        close() {
          child.stdin.end();
          return ended;
        },
      });
    });
  });
}
