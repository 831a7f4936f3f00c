// The books context: the chosen period, its overview and the books version that makes
// every screen reload after the books change.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useState } from 'preact/hooks';
import { api } from './api';
import { listen } from './bridge';
import type { AccountRow, Overview } from './records';
import { useLoad } from './useLoad';
import { todayIso, type Period } from '../format/days';

export interface Books {
  today: string;
  period: Period;
  setPeriod: (period: Period) => void;
  overview: Overview | undefined;
  error: unknown;
  loading: boolean;
  version: number;
  changed: () => void;
  account: (id: string) => AccountRow | undefined;
}

const BooksContext = createContext<Books | null>(null);

function currentMonth(): Period {
  const today = todayIso();
  return { kind: 'month', start: `${today.slice(0, 8)}01`, end: today };
}

// The overview of the month so far, asked before the page is first drawn; the provider's
// first load takes it instead of asking again.
let early: { start: string; end: string; answer: Promise<Overview> } | null = null;

export function askFirstOverview(): Promise<Overview> {
  const { start, end } = currentMonth();
  const answer = api.overview(start, end);
  early = { start, end, answer };
  return answer;
}

function overviewOf(start: string, end: string): Promise<Overview> {
  const taken = early;
  early = null;
  if (taken && taken.start === start && taken.end === end) return taken.answer;
  return api.overview(start, end);
}

export function BooksProvider({ children }: { children: ComponentChildren }) {
  const [period, setPeriod] = useState<Period>(currentMonth);
  const [version, setVersion] = useState(0);
  const changed = useCallback(() => setVersion((v) => v + 1), []);
  const load = useLoad(() => overviewOf(period.start, period.end), [period.start, period.end, version]);

  useEffect(() => listen('books-changed', changed), [changed]);

  const overview = load.data;
  const value = useMemo<Books>(
    () => ({
      today: overview?.today ?? todayIso(),
      period,
      setPeriod,
      overview,
      error: load.error,
      loading: load.loading,
      version,
      changed,
      account: (id) => overview?.accounts.find((a) => a.id === id),
    }),
    [overview, period, load.error, load.loading, version, changed],
  );
  return <BooksContext.Provider value={value}>{children}</BooksContext.Provider>;
}

export function useBooks(): Books {
  const books = useContext(BooksContext);
  if (!books) throw new Error('BooksProvider не подключён');
  return books;
}
