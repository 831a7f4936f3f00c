// The overview's accounts with every statement they hold: the overview carries only the
// statements of its own period, so a page that draws all of them (the month grid, the
// last imports, an account's strip and table) asks for its range.
import { useMemo } from 'preact/hooks';
import { api } from '../client/api';
import { useBooks } from '../client/books';
import type { AccountRow } from '../client/records';
import { useLoad } from '../client/useLoad';

export interface AccountsWithStatements {
  // Undefined until both the overview and the statements are in.
  accounts: AccountRow[] | undefined;
  error: unknown;
}

// From the earliest of today and the accounts' first data days to the latest of today and
// their last ones: every statement of theirs reaches into it.
export function statementsRange(accounts: ReadonlyArray<AccountRow>, today: string): { start: string; end: string } {
  let start = today;
  let end = today;
  for (const a of accounts) {
    if (a.data_from && a.data_from < start) start = a.data_from;
    if (a.data_to && a.data_to > end) end = a.data_to;
  }
  return { start, end };
}

// Every account of the overview, or only `account`, with all of its statements.
export function useStatementsOver(account: string | null = null): AccountsWithStatements {
  const { overview, today, version } = useBooks();
  const accounts = useMemo(
    () => overview?.accounts.filter((a) => account === null || a.id === account),
    [overview, account],
  );
  const { start, end } = statementsRange(accounts ?? [], today);
  const ready = accounts !== undefined;
  const load = useLoad(
    () => (ready ? api.statements(account, start, end) : Promise.resolve(undefined)),
    [ready, account, start, end, version],
  );
  const merged = useMemo(() => {
    if (!accounts || !load.data) return undefined;
    const byId = new Map(load.data.map((a) => [a.account, a.statements]));
    return accounts.map((a) => ({ ...a, statements: byId.get(a.id) ?? [] }));
  }, [accounts, load.data]);
  return { accounts: merged, error: load.error };
}
