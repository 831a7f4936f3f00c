// Real statement PDFs for browser tests, written by the built `make-tbank-statement` (its
// path in KORVELIN_MAKE_TBANK_STATEMENT) from the builder's T-Bank layout.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { builtProgram } from './backend';

export interface TBankRow {
  day: string;
  kopecks: number;
  description: string;
}

export interface TBankStatement {
  account: string;
  from: string;
  to: string;
  made: string;
  rows: TBankRow[];
}

// The PDF's bytes.
export async function tbankStatementPdf(spec: TBankStatement): Promise<Buffer> {
  const command = builtProgram('KORVELIN_MAKE_TBANK_STATEMENT', 'make-tbank-statement');
  const dir = await mkdtemp(path.join(tmpdir(), 'korvelin-pdf-'));
  try {
    const specFile = path.join(dir, 'spec.json');
    const out = path.join(dir, 'statement.pdf');
    await writeFile(specFile, JSON.stringify(spec));
    await new Promise<void>((resolve, reject) => {
      const child = spawn(command, [specFile, out], { stdio: ['ignore', 'ignore', 'inherit'] });
      child.on('error', reject);
      child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`make-tbank-statement завершился с кодом ${code}`))));
    });
    return await readFile(out);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}
