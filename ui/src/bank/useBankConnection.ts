// One bank's connection: its window state, the run of planned statements and the search
// for accounts the books do not hold yet. Logging in runs both by itself.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api, listen } from '../client';
import type { BankAccount, BankEntry, BankStateEvent, ImportReply } from '../client/records';
import { clockTime, isLoginError } from './texts';

export interface FetchRun { replies: ImportReply[]; at: string }

export interface BankConnection {
  bank: BankEntry | null;
  error: unknown;
  busy: 'fetch' | 'find' | null;
  run: FetchRun | null;
  found: BankAccount[] | null;
  left: BankAccount[];
  added: ReadonlySet<string>;
  reload: () => Promise<BankEntry | null>;
  connect: () => Promise<void>;
  disconnect: () => Promise<void>;
  fetch: () => Promise<void>;
  find: () => Promise<void>;
  markAdded: (accountId: string) => void;
}

export function isBankStateEvent(payload: unknown): payload is BankStateEvent {
  const p = payload as { id?: unknown; state?: unknown } | null;
  return typeof p?.id === 'string' && (p.state === 'closed' || p.state === 'login' || p.state === 'ready');
}

// `listed` is the bank's entry as the page's own `banks` answer gave it: then the hook
// starts from it and asks again only after its own actions.
export function useBankConnection(id: string, onImported: () => void, listed?: BankEntry): BankConnection {
  const [bank, setBank] = useState<BankEntry | null>(listed ?? null);
  const [error, setError] = useState<unknown>(null);
  const [busy, setBusy] = useState<'fetch' | 'find' | null>(null);
  const [run, setRun] = useState<FetchRun | null>(null);
  const [found, setFound] = useState<BankAccount[] | null>(null);
  const [added, setAdded] = useState<ReadonlySet<string>>(new Set());
  const alive = useRef(true);
  const auto = useRef(false);
  const imported = useRef(onImported);
  imported.current = onImported;

  const reload = async (): Promise<BankEntry | null> => {
    const entry = (await api.banks()).find((b) => b.id === id) ?? null;
    if (alive.current) setBank(entry);
    return entry;
  };
  // A log-in error opens the bank window; the "ready" that follows repeats the work.
  const failed = (e: unknown) => {
    if (!alive.current) return;
    setError(e);
    if (isLoginError(e)) api.bankOpen(id).then(() => reload(), () => undefined).catch(() => undefined);
  };

  const fetch = async () => {
    setBusy('fetch');
    setError(null);
    try {
      const replies = await api.bankFetch(id);
      if (!alive.current) return;
      setRun({ replies, at: clockTime(new Date()) });
      if (replies.some((r) => r.ok && !r.known)) imported.current();
    } catch (e) {
      failed(e);
    } finally {
      if (alive.current) setBusy(null);
      await reload().catch(() => undefined);
    }
  };

  const find = async () => {
    setBusy('find');
    setError(null);
    try {
      const list = await api.bankAccounts(id);
      if (!alive.current) return;
      setFound(list);
      setAdded(new Set());
    } catch (e) {
      failed(e);
    } finally {
      if (alive.current) setBusy(null);
    }
  };

  const automatic = async () => {
    if (auto.current) return;
    auto.current = true;
    try {
      const entry = await reload();
      if (entry && entry.jobs.length > 0) await fetch();
      await find();
    } catch (e) {
      if (alive.current) setError(e);
    } finally {
      auto.current = false;
    }
  };
  const latestAuto = useRef(automatic);
  latestAuto.current = automatic;

  const given = useRef(listed !== undefined);
  useEffect(() => {
    alive.current = true;
    if (given.current) given.current = false;
    else reload().catch((e: unknown) => alive.current && setError(e));
    const unlisten = listen('bank-state', (payload) => {
      if (!isBankStateEvent(payload) || payload.id !== id) return;
      setBank((b) => (b ? { ...b, state: payload.state } : b));
      if (payload.state === 'ready') void latestAuto.current();
      if (payload.state === 'closed') setFound(null);
    });
    return () => {
      alive.current = false;
      unlisten();
    };
  }, [id]);

  const connect = async () => {
    setError(null);
    try {
      await api.bankOpen(id);
    } catch (e) {
      if (alive.current) setError(e);
    }
    await reload().catch((e: unknown) => alive.current && setError(e));
  };
  const disconnect = async () => {
    try {
      await api.bankClose(id);
    } catch (e) {
      if (alive.current) setError(e);
    }
    setFound(null);
    await reload().catch((e: unknown) => alive.current && setError(e));
  };

  const left = found?.filter((a) => !added.has(a.id)) ?? [];
  return {
    bank, error, busy, run, found, left, added, reload, connect, disconnect, fetch, find,
    markAdded: (accountId) => setAdded((s) => new Set(s).add(accountId)),
  };
}
