// The books context: the chosen period, its overview and the books version that makes
// every screen reload after the books change.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useLayoutEffect, useMemo, useState } from 'preact/hooks';
import { api } from './api';
import { listen } from './bridge';
import { askEarly, forgetEarly, takeEarly, takeEarlyGiven } from './early';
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

export function currentMonth(): Period {
  const today = todayIso();
  return { kind: 'month', start: `${today.slice(0, 8)}01`, end: today };
}

// The overview of the month so far, asked before the page is first drawn.
export function askFirstOverview(): Promise<Overview> {
  const { start, end } = currentMonth();
  return askEarly(`overview ${start} ${end}`, () => api.overview(start, end));
}

export function BooksProvider({ children }: { children: ComponentChildren }) {
  const [period, setPeriod] = useState<Period>(currentMonth);
  const [version, setVersion] = useState(0);
  const changed = useCallback(() => {
    forgetEarly();
    setVersion((v) => v + 1);
  }, []);
  // The first overview came before the page was first drawn (main.tsx): drawn at once.
  const [first] = useState(() => takeEarlyGiven<Overview>(`overview ${period.start} ${period.end}`));
  const load = useLoad(
    () => takeEarly(`overview ${period.start} ${period.end}`, () => api.overview(period.start, period.end)),
    [period.start, period.end, version],
    first,
  );

  // Attached with the first load, so that no change told after that load left is missed.
  useLayoutEffect(() => listen('books-changed', changed), [changed]);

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
