// The books written out by the stand's `export_books`, checked by the tools a user would
// open them with: hledger and ledger read the journal of each world as it is, every
// statement's closing holds (a kopeck off fails both), each account's balance at each
// month's end is the balance history's, each month's spending and income by category is
// the analytics', every operation stands once; Python's csv module reads the table back
// as the feed's rows.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { AccountRow, Analytics, BalanceDay, ExportedBooks, OpRow, OpsPage, OpsQuery, Overview, SnapshotRow } from '../../ui/src/client/records';
import { builtStand, makeWorld, type StandBackend } from './backend';
import { budgetWorld } from './budgetWorld';

interface Ran {
  code: number | null;
  out: string;
  err: string;
}

// A tool as a user runs it, in a UTF-8 locale (hledger reads its file in the locale's
// encoding).
function run(command: string, args: string[]): Promise<Ran> {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env: { ...process.env, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' } });
    const out: Buffer[] = [];
    const err: Buffer[] = [];
    child.stdout.on('data', (b: Buffer) => out.push(b));
    child.stderr.on('data', (b: Buffer) => err.push(b));
    child.on('error', reject);
    child.on('close', (code) => resolve({ code, out: Buffer.concat(out).toString('utf8'), err: Buffer.concat(err).toString('utf8') }));
  });
}

async function ok<T>(stand: StandBackend, cmd: string, args: unknown): Promise<T> {
  const reply = await stand.invoke(cmd, args);
  if ('err' in reply) throw new Error(`${cmd}: ${reply.err}`);
  return reply.ok as T;
}

const kopecks = (money: string) => BigInt(money.replace('.', ''));
const money = (k: bigint) => {
  const sign = k < 0n ? '-' : '';
  const a = k < 0n ? -k : k;
  return `${sign}${a / 100n}.${String(a % 100n).padStart(2, '0')}`;
};

// A tool's amount: "1234.56 RUB", "-5.00 USD", "0"; the roubles of a cell that may hold
// several commodities ("5.00 USD, -10.00 RUB").
function roubles(cell: string): bigint {
  let sum = 0n;
  for (const part of cell.split(',')) {
    const m = /^\s*(-?\d+(?:\.\d\d)?)\s+RUB\s*$/.exec(part);
    if (m) sum += kopecks(m[1]!.includes('.') ? m[1]! : `${m[1]}.00`);
  }
  return sum;
}

// A CSV line of hledger's output into its cells.
function csvCells(line: string): string[] {
  const cells: string[] = [];
  let at = 0;
  while (at < line.length) {
    if (line[at] === '"') {
      let cell = '';
      at += 1;
      while (at < line.length) {
        if (line[at] === '"' && line[at + 1] === '"') {
          cell += '"';
          at += 2;
        } else if (line[at] === '"') {
          at += 1;
          break;
        } else {
          cell += line[at++];
        }
      }
      cells.push(cell);
      at += 1;  // the comma
    } else {
      const end = line.indexOf(',', at);
      cells.push(line.slice(at, end < 0 ? line.length : end));
      at = end < 0 ? line.length : end + 1;
    }
  }
  return cells;
}

const lastDay = (month: string) => {
  const [y, m] = month.split('-').map(Number) as [number, number];
  return new Date(Date.UTC(y, m, 0)).toISOString().slice(0, 10);
};

const folders: string[] = [];
afterAll(async () => {
  for (const f of folders.splice(0)) await rm(f, { recursive: true, force: true });
});
async function folder(label: string): Promise<string> {
  const dir = await mkdtemp(path.join(tmpdir(), `korvelin-export-${label}-`));
  folders.push(dir);
  return dir;
}

async function operationCount(dir: string): Promise<number> {
  const counted = await run('sqlite3', [path.join(dir, 'data', 'korvelin.db'), 'SELECT COUNT(*) FROM operation']);
  return Number(counted.out.trim());
}

interface Facts {
  dir: string;
  today: string;
  // Whether to show that a closing a kopeck off fails both tools: the long world's
  // journal takes both tools as long again.
  kopeckOff: boolean;
}

// Everything the issue asks of one world's journal.
async function checkJournal(world: Facts): Promise<void> {
  const out = await folder('journal');
  const file = path.join(out, 'books.journal');
  const stand = builtStand(world.dir, { today: world.today });
  try {
    const exported = await ok<ExportedBooks>(stand, 'export_books', { format: 'journal', path: file });
    const operations = await operationCount(world.dir);
    const journal = await readFile(file, 'utf8');

    // Both tools read it unchanged, in their strict modes too: parsing, balanced
    // transactions, every assertion, every account, commodity and tag declared.
    const check = await run('hledger', ['-f', file, 'check', '--strict']);
    expect(check.err).toBe('');
    expect(check.code).toBe(0);
    for (const mode of ['--strict', '--pedantic']) {
      const bal = await run('ledger', ['-f', file, mode, 'bal']);
      expect(bal.err, mode).toBe('');
      expect(bal.code, mode).toBe(0);
    }

    // A closing a kopeck off fails both.
    const closing = /^( {4}.+ {2}0 \S+ = )(-?\d+\.\d\d)( \S+)$/m.exec(journal);
    expect(closing, 'the world prints closings').not.toBeNull();
    if (world.kopeckOff) {
      const off = journal.replace(closing![0], `${closing![1]}${money(kopecks(closing![2]!) + 1n)}${closing![3]}`);
      const offFile = path.join(out, 'off.journal');
      await writeFile(offFile, off);
      expect((await run('hledger', ['-f', offFile, 'check'])).code).not.toBe(0);
      expect((await run('ledger', ['-f', offFile, 'bal'])).code).not.toBe(0);
    }

    // Every operation once: its own transaction ("* (id)"), or as the second leg of a pair.
    const titles = journal.match(/^\d{4}-\d\d-\d\d(?:=\d{4}-\d\d-\d\d)? \* \(\d+\) /gm) ?? [];
    const ids = [...journal.matchAll(/id: (\d+)/g)].map((m) => m[1]!);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids.length).toBe(operations);
    const overview = await ok<Overview>(stand, 'overview', { start: '2000-01-01', end: world.today });
    const first = overview.accounts.reduce((min, a) => (a.data_from && a.data_from < min ? a.data_from : min), world.today);
    const feed = await ok<OpsPage>(stand, 'operations', { query: { start: '2000-01-01', end: world.today, limit: 0 } });
    // The notice's count is the feed's over the whole book; the moves to and from a deposit,
    // which the feed leaves out, are counted beside it.
    expect(exported.count).toBe(feed.total);
    const moves = await run('sqlite3', [path.join(world.dir, 'data', 'korvelin.db'),
      "SELECT COUNT(*) FROM operation WHERE kind IN ('sweep_to_deposit', 'sweep_from_deposit')"]);
    expect(exported.internal).toBe(Number(moves.out.trim()));
    // The feed lists a pair once too, by its outgoing leg: as many transactions as its
    // rows, and one more for each pair the journal had to write as two legs in transit.
    const inTransit = new Set<number>();
    for (const block of journal.split('\n\n')) {
      const code = /^\S+ \* \((\d+)\) /.exec(block);
      if (code && block.includes('\n    Активы:Переводы в пути  ')) inTransit.add(Number(code[1]));
    }
    let split = 0;
    for (const group of ['перевод', 'конвертация']) {
      const own = await ok<OpsPage>(stand, 'operations', { query: { start: '2000-01-01', end: world.today, group, limit: 1_000_000 } });
      split += own.items.filter((r) => r.counterpart !== null && inTransit.has(r.id)).length;
    }
    expect(titles.length).toBe(feed.total + split);

    const r = await reports(file, world.today);
    await monthEnds(stand, r, overview.accounts, world.today);
    await categoriesByMonth(stand, r, first, world.today);
  } finally {
    await stand.close();
  }
}

// One report of both tools by month, by the operation's own day (the journal's second
// date, as the balance history and the analytics count): hledger's running balances of
// every account, and ledger's postings to the assets, summed here up to each month's end.
interface Reports {
  periods: string[];                                // hledger's months, "YYYY-MM"
  running: Map<string, string[]>;                   // account -> its balance at each month's end
  ledgerMoved: Map<string, Map<string, bigint>>;    // asset account -> month -> movement
}

async function reports(file: string, today: string): Promise<Reports> {
  const hledger = await run('hledger', ['-f', file, 'bal', '^Активы', '^Расходы', '^Доходы', '-M', '-H', '--date2', '-I',
    '-O', 'csv', '-e', today]);
  expect(hledger.err).toBe('');
  const lines = hledger.out.trim().split('\n').map(csvCells);
  const periods = lines[0]!.slice(1);
  const running = new Map<string, string[]>();
  for (const row of lines.slice(1)) running.set(row[0]!, row.slice(1));
  const ledger = await run('ledger', ['-f', file, '--effective', '-e', today, 'reg', '^Активы', '--format',
    '%(format_date(date, "%Y-%m"))|%(account)|%(quantity(amount))|%(commodity(amount))\n']);
  expect(ledger.err).toBe('');
  // Each posting's own amount (a price aside), by the month of its own day.
  const ledgerMoved = new Map<string, Map<string, bigint>>();
  for (const line of ledger.out.split('\n').filter((l) => l !== '')) {
    const [month, account, quantity] = line.split('|') as [string, string, string, string];
    const months = ledgerMoved.get(account) ?? new Map<string, bigint>();
    const q = quantity.includes('.') ? quantity : `${quantity}.00`;
    months.set(month, (months.get(month) ?? 0n) + kopecks(q.replace(/(\.\d)$/, '$10')));
    ledgerMoved.set(account, months);
  }
  return { periods, running, ledgerMoved };
}

// Each bank account without hand-entered balances, at each month's end the balance
// history knows, is the journal's by both tools.
async function monthEnds(stand: StandBackend, r: Reports, accounts: AccountRow[], today: string): Promise<void> {
  let compared = 0;
  for (const a of accounts) {
    if (!a.data_from) continue;
    const entered = await ok<SnapshotRow[]>(stand, 'snapshots', { account: a.id });
    if (entered.length > 0) continue;
    const name = `Активы:${a.bank_name}:${a.name}`;
    const days = await ok<BalanceDay[]>(stand, 'history', { account: a.id, from: a.data_from, to: today });
    const known = new Map(days.filter((d) => d.balance !== null && !d.unknown).map((d) => [d.day, d.balance!]));
    const cells = r.running.get(name);
    const months = [...(r.ledgerMoved.get(name)?.entries() ?? [])].sort(([x], [y]) => (x < y ? -1 : 1));
    let running = 0n;
    let next = 0;
    r.periods.forEach((month, i) => {
      const end = lastDay(month);
      while (next < months.length && months[next]![0] <= month) running += months[next++]![1];
      const expected = known.get(end);
      if (expected === undefined || end > today) return;
      const figure = /(-?\d+\.\d\d)/.exec(cells?.[i] ?? '0')?.[1] ?? '0.00';
      expect(figure, `${name} ${end} (hledger)`).toBe(expected);
      expect(money(running), `${name} ${end} (ledger)`).toBe(expected);
      compared += 1;
    });
  }
  expect(compared, 'month ends with a known balance').toBeGreaterThan(0);
}

// Spending and income by category and month, in roubles, as the analytics give them: the
// month's change of each category's running balance.
async function categoriesByMonth(stand: StandBackend, r: Reports, first: string, today: string): Promise<void> {
  const analytics = await ok<Analytics>(stand, 'analytics', { start: first, end: today });
  const sums = new Map<string, bigint>();
  for (const [account, cells] of r.running) {
    const parts = account.split(':');
    if (parts.length < 2 || (parts[0] !== 'Расходы' && parts[0] !== 'Доходы')) continue;
    const side = parts[0] === 'Расходы' ? 'spending' : 'income';
    let before = 0n;
    r.periods.forEach((month, i) => {
      const now = roubles(cells[i]!);
      const key = `${side}|${parts.at(-1)}|${month}`;
      sums.set(key, (sums.get(key) ?? 0n) + now - before);
      before = now;
    });
  }
  let compared = 0;
  for (const [side, rows, sign] of [['spending', analytics.spending, 1n], ['income', analytics.income, -1n]] as const) {
    for (const row of rows) {
      analytics.months.forEach((m, i) => {
        const journal = sign * (sums.get(`${side}|${row.name}|${m.month}`) ?? 0n);
        expect(money(journal), `${side} ${row.name} ${m.month}`).toBe(row.months[i]);
        compared += 1;
      });
    }
  }
  expect(compared).toBeGreaterThan(0);
}

describe('the journal of each world', () => {
  it('the small world', async () => {
    const dir = await folder('small');
    await makeWorld('small', dir, { balances: true });
    await checkJournal({ dir, today: '2025-05-05', kopeckOff: true });
  });

  it('the budget world', async () => {
    const dir = await folder('budget');
    await budgetWorld(dir, { balances: true });
    await checkJournal({ dir, today: '2025-05-05', kopeckOff: true });
  });

  // Ten years of months at the small world's density: the large world's journal of 100,000
  // operations is read by the same tools in JournalWorlds, outside a browser runner's limit.
  it('the small world over 120 months', async () => {
    const dir = await folder('long');
    await makeWorld('small', dir, { months: 120, balances: true });
    await checkJournal({ dir, today: '2034-01-10', kopeckOff: false });
  });
});

// The feed's rows in the table, oldest first, each cell as the feed's row has it.
describe('the table', () => {
  let dir = '';
  beforeAll(async () => {
    dir = await folder('table');
    await makeWorld('small', dir);
  });

  const groups: Record<string, string> = {
    'поступление': 'Поступление', 'трата': 'Трата', 'перевод': 'Свой перевод', 'конвертация': 'Конвертация',
    'внутри': 'Внутри счёта', 'вне итогов': 'Вне итогов', 'без пары': 'Свой перевод без пары',
  };
  const dotted = (day: string) => `${day.slice(8, 10)}.${day.slice(5, 7)}.${day.slice(0, 4)}`;
  const comma = (m: string | null) => (m === null ? '' : m.replace('.', ','));
  const guarded = (t: string) => (/^[=+\-@\t\r]/.test(t) ? `'${t}` : t);
  const expectedRow = (r: OpRow) => [
    dotted(r.date), dotted(r.day), guarded(r.time ?? ''), guarded(r.account_name), guarded(r.currency), comma(r.amount),
    comma(r.op_amount), guarded(r.op_currency ?? ''), comma(r.amount_rub), guarded(r.kind_caption),
    guarded(groups[r.group] ?? r.group), guarded(r.category), guarded(r.counterpart ? r.counterpart.account_name : r.party),
    guarded(r.description), guarded(r.card), r.mark === 'cancel' ? 'Отменена' : r.mark === 'refund' ? 'Возврат' : '',
    String(r.id),
  ];

  for (const [label, query] of [
    ['every operation', { start: '2024-01-01', end: '2025-05-05' }],
    ['a search within one account', { start: '2024-03-01', end: '2024-12-31', account: 't-bank/schet-1', text: 'магазин' }],
  ] as Array<[string, OpsQuery]>) {
    it(`reads back as the feed's rows: ${label}`, async () => {
      const out = await folder('csv');
      const file = path.join(out, 'ops.csv');
      const stand = builtStand(dir, { today: '2025-05-05' });
      try {
        const exported = await ok<ExportedBooks>(stand, 'export_books', { format: 'csv', query, path: file });
        const page = await ok<OpsPage>(stand, 'operations', { query: { ...query, limit: 1_000_000 } });
        const rows = [...page.items].sort((a, b) => (a.day !== b.day ? (a.day < b.day ? -1 : 1) : a.id - b.id));
        expect(exported.count).toBe(rows.length);
        expect(rows.length).toBeGreaterThan(0);
        const read = await run('python3', ['-c', [
          'import csv, json, sys',
          'with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:',
          '    print(json.dumps(list(csv.reader(f, delimiter=";"))))',
        ].join('\n'), file]);
        expect(read.err).toBe('');
        const table = JSON.parse(read.out) as string[][];
        expect(table[0]).toEqual(['Дата операции', 'Дата проводки', 'Время', 'Счёт', 'Валюта счёта', 'Сумма',
          'Сумма операции', 'Валюта операции', 'Сумма в рублях', 'Вид', 'Группа', 'Категория', 'Контрагент', 'Описание',
          'Карта', 'Пометка', 'Номер']);
        expect(table.slice(1)).toEqual(rows.map(expectedRow));
      } finally {
        await stand.close();
      }
    });
  }
});
