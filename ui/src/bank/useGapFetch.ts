// Ordering the statement of one gap from the bank whose plan holds the account; a gap
// whose bank is not logged in waits for the login.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api, listen } from '../client';
import type { BankEntry, CoverageGap, ImportReply } from '../client/records';
import { isBankStateEvent } from './useBankConnection';
import { isLoginError, windowClosedText } from './texts';

export type GapRun =
  | { kind: 'busy' }
  | { kind: 'login' }
  | { kind: 'done'; reply: ImportReply }
  | { kind: 'error'; error: unknown };

export const gapRunKey = (gap: Pick<CoverageGap, 'account' | 'from'>): string => `${gap.account}|${gap.from}`;

export interface GapFetch {
  bankOf: (account: string) => BankEntry | null;
  runs: ReadonlyMap<string, GapRun>;
  start: (gap: CoverageGap) => void;
}

export function useGapFetch(onImported: () => void): GapFetch {
  const [banks, setBanks] = useState<BankEntry[]>([]);
  const [runs, setRuns] = useState<ReadonlyMap<string, GapRun>>(new Map());
  const waiting = useRef<{ bank: string; gap: CoverageGap } | null>(null);
  const alive = useRef(true);
  const imported = useRef(onImported);
  imported.current = onImported;
  const banksNow = useRef(banks);
  banksNow.current = banks;

  const setRun = (gap: CoverageGap, run: GapRun) => {
    if (alive.current) setRuns((m) => new Map(m).set(gapRunKey(gap), run));
  };
  const wait = (bank: string, gap: CoverageGap) => {
    waiting.current = { bank, gap };
    setRun(gap, { kind: 'login' });
    api.bankOpen(bank).catch((e: unknown) => {
      if (waiting.current?.gap !== gap) return;
      waiting.current = null;
      setRun(gap, { kind: 'error', error: e });
    });
  };
  const runGap = async (bank: string, gap: CoverageGap) => {
    setRun(gap, { kind: 'busy' });
    try {
      const reply = await api.bankFetchGap(bank, gap.account, gap.from, gap.to);
      setRun(gap, { kind: 'done', reply });
      if (reply.ok && !reply.known && alive.current) imported.current();
    } catch (e) {
      if (isLoginError(e)) wait(bank, gap);
      else setRun(gap, { kind: 'error', error: e });
    }
  };
  const latestRun = useRef(runGap);
  latestRun.current = runGap;

  useEffect(() => {
    alive.current = true;
    api.banks().then((list) => alive.current && setBanks(list), () => undefined);
    const unlisten = listen('bank-state', (payload) => {
      if (!isBankStateEvent(payload)) return;
      setBanks((list) => list.map((b) => (b.id === payload.id ? { ...b, state: payload.state } : b)));
      const w = waiting.current;
      if (!w || w.bank !== payload.id) return;
      if (payload.state === 'ready') {
        waiting.current = null;
        void latestRun.current(w.bank, w.gap);
      } else if (payload.state === 'closed') {
        waiting.current = null;
        setRun(w.gap, { kind: 'error', error: new Error(windowClosedText) });
      }
    });
    return () => {
      alive.current = false;
      unlisten();
    };
  }, []);

  const bankOf = (account: string) => banks.find((b) => b.jobs.some((j) => j.account === account)) ?? null;
  const start = (gap: CoverageGap) => {
    const bank = banksNow.current.find((b) => b.jobs.some((j) => j.account === gap.account));
    if (!bank) return;
    if (bank.state === 'ready') void runGap(bank.id, gap);
    else wait(bank.id, gap);
  };
  return { bankOf, runs, start };
}
