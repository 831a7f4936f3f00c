// The stand's line protocol, spoken by a tiny script in place of the stand.
import { afterEach, describe, expect, it } from 'vitest';
import { standBackend, type Backend } from './backend';
import { programVersion } from '../../ui/test/programVersion';

// Holds the first call until the second arrives, answers the second first, emits an
// event in between, and refuses unknown commands as the router does.
const script = `
const rl = require('node:readline').createInterface({ input: process.stdin });
const held = [];
rl.on('line', (line) => {
  const call = JSON.parse(line);
  held.push(call);
  if (held.length < 2) return;
  process.stdout.write(JSON.stringify({ event: 'books-changed', payload: null }) + '\\n');
  for (const c of held.reverse()) {
    const answer = c.cmd === 'about'
      ? { id: c.id, ok: { version: ${JSON.stringify(programVersion)}, data_dir: process.env.KORVELIN_DATA } }
      : { id: c.id, err: 'нет такой команды: ' + c.cmd };
    process.stdout.write(JSON.stringify(answer) + '\\n');
  }
  held.length = 0;
});
`;

let backend: Backend | undefined;
afterEach(async () => {
  await backend?.close();
});

describe('stand backend', () => {
  it('matches answers to calls by id, whatever their order, and passes events on', async () => {
    backend = standBackend(process.execPath, ['-e', script], { KORVELIN_DATA: '/tmp/korvelin-data' });
    const events: Array<[string, unknown]> = [];
    backend.onEvent((name, payload) => events.push([name, payload]));
    const first = backend.invoke('about', {});
    const second = backend.invoke('Overview', { start: '2024-01-01' });
    expect(await first).toEqual({ ok: { version: programVersion, data_dir: '/tmp/korvelin-data' } });
    expect(await second).toEqual({ err: 'нет такой команды: Overview' });
    expect(events).toEqual([['books-changed', null]]);
    expect(backend.commands).toEqual(['about', 'Overview']);
    // The log keeps the arguments and times each call from its start to its answer.
    expect(backend.calls.map((c) => [c.name, c.args])).toEqual([['about', {}], ['Overview', { start: '2024-01-01' }]]);
    for (const c of backend.calls) expect(c.end).toBeGreaterThanOrEqual(c.start);
    // The first call was held until the second came: it ended after the second started.
    expect(backend.calls[0]!.end!).toBeGreaterThanOrEqual(backend.calls[1]!.start);
  });

  it('fails pending calls when the stand ends', async () => {
    backend = standBackend(process.execPath, ['-e', 'process.stdin.once("data", () => process.exit(3))'], {});
    expect(await backend.invoke('about', {})).toEqual({ err: 'стенд завершился (3)' });
    expect(await backend.invoke('about', {})).toEqual({ err: 'стенд не работает' });
  });
});
