// The three loads of one account's screen; without an account nothing is asked.
import { useMemo, useState } from 'preact/hooks';
import { api } from '../client/api';
import { useBooks } from '../client/books';
import type { AccountRow, BalanceDay, OpsPage, SnapshotRow } from '../client/records';
import { useLoad, type Load } from '../client/useLoad';
import { emptyTotals } from '../oprows/kinds';
import { balancesByDay, OPS_PAGE } from './balances';

export interface AccountData {
  history: Load<BalanceDay[]>;
  operations: Load<OpsPage>;
  snapshots: Load<SnapshotRow[]>;
  balances: Record<string, string | null>;
  limit: number;
  more: () => void;
}

const none = <T,>(value: T) => Promise.resolve(value);

export function useAccountData(account: AccountRow | undefined): AccountData {
  const { today, version } = useBooks();
  const [limit, setLimit] = useState(OPS_PAGE);
  const id = account?.id ?? null;
  const first = account?.data_from ?? today;
  const history = useLoad(
    () => (id === null ? none<BalanceDay[]>([]) : api.history(id, first, today)),
    [id, first, today, version],
  );
  const operations = useLoad(
    () => (id === null
      ? none<OpsPage>({ total: 0, items: [], totals: emptyTotals(), days: [] })
      : api.operations({ start: first, end: today, account: id, limit })),
    [id, first, today, limit, version],
  );
  const snapshots = useLoad(() => (id === null ? none<SnapshotRow[]>([]) : api.snapshots(id)), [id, version]);
  const balances = useMemo(() => balancesByDay(history.data ?? []), [history.data]);
  return { history, operations, snapshots, balances, limit, more: () => setLimit((n) => n + OPS_PAGE) };
}
