// T-Bank behind a window that the test drives: the stand has no bank windows, so the bank
// commands are answered here as the program's connector answers them, and every other
// call reaches the stand. A statement the bank hands over is the builder's T-Bank PDF,
// imported through the stand's `import_pdf` as the connector imports what it fetched;
// the test moves the window with `window.login()` and `window.close()`, which report
// "bank-state" as the window's watcher does.
import type { Backend, CallRecord, Reply } from './backend';
import { tbankStatementPdf, type TBankRow } from './statementPdf';
import { substituting, type Substituting } from './substituting';

export type WindowState = 'closed' | 'login' | 'ready';

// What the bank hands over for one order: the failure its page reports, or a statement
// with these rows over the period ordered, unless `from` or `to` say the bank gave other
// days. The same order always gets the same file, so a repeated order reads as known.
export type Delivery = { fail: string } | { rows: TBankRow[]; from?: string; to?: string };

// An account of the books that the plan orders statements for (its latest statement's
// file and number taken as read), with its contract number.
export interface PlannedAccount {
  account: string;
  number: string;
  delivers: Delivery;
}

// An account the bank's page lists; its `id` is the contract number its statement shows.
export interface ListedAccount {
  id: string;
  name: string;
  kind: string;
  currency: string;
  delivers: Delivery;
}

export interface FakeBankChoice {
  // The stand's today: every order runs up to it.
  today: string;
  planned?: PlannedAccount[];
  listed?: ListedAccount[];
}

export interface BankWindow {
  readonly state: WindowState;
  // The user logged in in the open window.
  login(): void;
  // The user closed the window.
  close(): void;
}

export interface FakeBank extends Substituting {
  readonly window: BankWindow;
}

const bankId = 't-bank';
const loginNeeded = 'войдите в банк';

interface Job {
  account: string;
  name: string;
  from: string;
  to: string;
  number: string;
  delivers: Delivery;
}

interface StandAccount {
  id: string;
  name: string;
}

interface StandStatements {
  account: string;
  statements: Array<{ to: string }>;
}

const dotted = (day: string) => day.split('-').reverse().join('.');
const refused = (err: string): Reply => ({ err });
const answered = (ok: unknown): Reply => ({ ok });

function failureReply(file: string, message: string) {
  return { file, ok: false, message, account: null, added: 0, replaced: 0, known: false, snapshot: null, inbox: null, unknown: null };
}

function isDay(text: unknown): text is string {
  return typeof text === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(text);
}

export function fakeBank(stand: Backend, choice: FakeBankChoice): FakeBank {
  const { today } = choice;
  const planned = [...(choice.planned ?? [])].sort((a, b) => (a.account < b.account ? -1 : a.account > b.account ? 1 : 0));
  const listed = choice.listed ?? [];
  const handlers: Array<(name: string, payload: unknown) => void> = [];
  const commands: string[] = [];
  const calls: CallRecord[] = [];
  const files = new Map<string, Promise<Buffer>>();
  let state: WindowState = 'closed';

  const emit = (next: WindowState) => {
    state = next;
    for (const h of handlers) h('bank-state', { id: bankId, state: next });
  };

  // The stand answers for the books; what fails there fails the test's set-up.
  const ask = async <T>(cmd: string, args: unknown): Promise<T> => {
    const reply = await stand.invoke(cmd, args);
    if ('err' in reply) throw new Error(`${cmd}: ${reply.err}`);
    return reply.ok as T;
  };

  // As the plan orders it: by account folder, each from its latest covered day.
  const plan = async (): Promise<Job[]> => {
    if (planned.length === 0) return [];
    const { accounts } = await ask<{ accounts: StandAccount[] }>('overview', { start: today, end: today });
    // The overview lists its period's statements only: every one is asked for.
    const listed = await ask<StandStatements[]>('statements', { account: null, start: '2000-01-01', end: today });
    return planned.map((p) => {
      const row = accounts.find((a) => a.id === p.account);
      if (!row) throw new Error(`в книгах нет счёта ${p.account}`);
      const statements = listed.find((a) => a.account === p.account)?.statements ?? [];
      const covered = statements.reduce((last, s) => (s.to > last ? s.to : last), '');
      return { account: p.account, name: row.name, from: covered < today ? covered : today, to: today, number: p.number, delivers: p.delivers };
    });
  };

  const statementFile = (number: string, from: string, to: string, rows: TBankRow[]) => {
    const spec = { account: number, from, to, made: today, rows };
    const key = JSON.stringify(spec);
    let file = files.get(key);
    if (!file) {
      file = tbankStatementPdf(spec);
      files.set(key, file);
    }
    return file;
  };

  // One order of [from, to]: the failure, or the statement through the inbox into the
  // import, its reply under the order's title.
  const deliver = async (title: string, number: string, from: string, to: string, delivers: Delivery) => {
    if ('fail' in delivers) return failureReply(title, delivers.fail);
    const bytes = await statementFile(number, delivers.from ?? from, delivers.to ?? to, delivers.rows);
    const reply = await stand.invoke('import_pdf', { name: `${bankId}-${from}-${to}.pdf`, data: Array.from(bytes) });
    if ('err' in reply) return failureReply(title, reply.err);
    return { ...(reply.ok as object), file: title };
  };

  const knownNumbers = async (): Promise<Set<string>> => {
    const directory = await ask<{ accounts: Array<{ contracts: Array<{ number: string }> }> }>('directory', {});
    return new Set(directory.accounts.flatMap((a) => a.contracts.map((c) => c.number)));
  };

  const bankCommands: Record<string, (args: Record<string, unknown>) => Promise<Reply>> = {
    async banks() {
      const entries = await ask<Array<{ id: string; skipped: string[] }>>('banks', {});
      const jobs = await plan();
      const names = jobs.map((j) => `${j.name}: `);
      return answered(entries.map((e) => (e.id !== bankId ? e : {
        ...e,
        state,
        jobs: jobs.map(({ account, name, from, to }) => ({ account, name, from, to })),
        skipped: e.skipped.filter((s) => !names.some((n) => s.startsWith(n))),
      })));
    },
    async bank_open() {
      if (state === 'closed') state = 'login';
      return answered(null);
    },
    async bank_close() {
      // The window is gone at once; its watcher reports it after the command answered.
      if (state !== 'closed') {
        state = 'closed';
        setTimeout(() => emit('closed'), 0);
      }
      return answered(null);
    },
    async bank_fetch() {
      if (state !== 'ready') return refused(loginNeeded);
      const jobs = await plan();
      if (jobs.length === 0) return refused('нет счетов для выписок');
      const replies = [];
      for (const j of jobs) {
        replies.push(await deliver(`${j.name} · ${dotted(j.from)} — ${dotted(j.to)}`, j.number, j.from, j.to, j.delivers));
      }
      return answered(replies);
    },
    async bank_fetch_gap({ account, from, to }) {
      if (!isDay(from) || !isDay(to) || from > to || to > today) return refused('неверный период пропуска');
      const job = (await plan()).find((j) => j.account === account);
      if (!job) return refused('для этого счёта банк выписки не выдаёт');
      if (state !== 'ready') return refused(loginNeeded);
      return answered(await deliver(`${job.name} · ${dotted(from)} — ${dotted(to)}`, job.number, from, to, job.delivers));
    },
    async bank_accounts() {
      if (state !== 'ready') return refused(loginNeeded);
      const known = await knownNumbers();
      return answered(listed.filter((a) => !known.has(a.id)).map(({ id, name, kind, currency }) => ({ id, name, kind, currency })));
    },
    async bank_fetch_account({ account, from }) {
      const a = account as { id?: unknown; name?: unknown } | null;
      if (typeof a?.id !== 'string' || a.id === '' || typeof a.name !== 'string') return refused('неверный счёт');
      if (!isDay(from)) return refused(`не дата ${String(from)}`);
      if (from > today) return refused('начало периода позже сегодня');
      if (state !== 'ready') return refused(loginNeeded);
      const title = `${a.name} · с ${dotted(from)}`;
      const found = listed.find((l) => l.id === a.id);
      if (!found) return answered(failureReply(title, 'не получена'));
      return answered(await deliver(title, found.id, from, today, found.delivers));
    },
  };

  const answer = (cmd: string, args: unknown): Promise<Reply> => {
    const own = bankCommands[cmd];
    if (!own) return stand.invoke(cmd, args);
    const given = (args ?? {}) as Record<string, unknown>;
    if (cmd !== 'banks' && given.id !== bankId) return Promise.resolve(refused(`банк ${String(given.id)} не поддерживается`));
    return own(given);
  };

  const bank: Backend = {
    commands,
    calls,
    onEvent(handler) {
      handlers.push(handler);
      stand.onEvent(handler);
    },
    close: () => stand.close(),
    // The page's calls only: what the bank asks of the stand stays out of the log.
    async invoke(cmd, args) {
      commands.push(cmd);
      const record: CallRecord = { name: cmd, args: args ?? {}, start: performance.now(), end: null };
      calls.push(record);
      try {
        return await answer(cmd, args);
      } catch (e) {
        return refused(e instanceof Error ? e.message : String(e));
      } finally {
        record.end = performance.now();
      }
    },
  };

  return {
    ...substituting(bank),
    window: {
      get state() {
        return state;
      },
      login() {
        if (state === 'closed') throw new Error('окно банка не открыто: войти можно только в открытом окне');
        emit('ready');
      },
      close() {
        if (state !== 'closed') emit('closed');
      },
    },
  };
}
