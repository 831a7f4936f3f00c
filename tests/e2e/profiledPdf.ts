// Statement PDFs of made-up banks' layouts for browser tests, written by the built
// `make-profiled-statement` (its path in KORVELIN_MAKE_PROFILED_STATEMENT), with what each
// holds.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { builtProgram } from './backend';

export type ProfiledLayout = 'head_totals' | 'balance_column' | 'debit_credit';

export interface ProfiledOptions {
  seed?: number;
  rows?: number;
  firstDay?: string;
  // This operation (from 0, in the order of days) printed one kopeck off.
  tampered?: number;
}

export interface ProfiledPdf {
  bytes: Buffer;
  account: string;
  from: string;
  to: string;
  opening: string;
  closing: string;
  pages: number;
  // Oldest first, as the program stores them.
  operations: Array<{ day: string; amount: string; description: string }>;
}

export async function profiledPdf(layout: ProfiledLayout, options: ProfiledOptions = {}): Promise<ProfiledPdf> {
  const command = builtProgram('KORVELIN_MAKE_PROFILED_STATEMENT', 'make-profiled-statement');
  const dir = await mkdtemp(path.join(tmpdir(), 'korvelin-profiled-'));
  try {
    const out = path.join(dir, 'statement.pdf');
    const args = [
      layout, out,
      ...(options.seed !== undefined ? ['--seed', String(options.seed)] : []),
      ...(options.rows !== undefined ? ['--rows', String(options.rows)] : []),
      ...(options.firstDay ? ['--first-day', options.firstDay] : []),
      ...(options.tampered !== undefined ? ['--tampered', String(options.tampered)] : []),
    ];
    const printed = await new Promise<string>((resolve, reject) => {
      const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'inherit'] });
      const chunks: Buffer[] = [];
      child.stdout.on('data', (c: Buffer) => chunks.push(c));
      child.on('error', reject);
      child.on('close', (code) => (code === 0
        ? resolve(Buffer.concat(chunks).toString('utf8'))
        : reject(new Error(`make-profiled-statement завершился с кодом ${code}`))));
    });
    return { ...JSON.parse(printed), bytes: await readFile(out) } as ProfiledPdf;
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}
