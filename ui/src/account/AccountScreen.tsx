// One account: its balance and how fresh it is, the balance by day, the months its
// statements cover, and its operations, statements and hand-entered balances.
import { useState } from 'preact/hooks';
import { OperationCard } from '../card/OperationCard';
import { CoverageStrip } from '../charts/Coverage';
import { api } from '../client/api';
import { useBooks } from '../client/books';
import type { AccountRow, OpRow, SnapshotRow } from '../client/records';
import { Button } from '../components/Button';
import { Card, CardHeader, EmptyState, EmptyText, ErrorBlock, Loading, Page } from '../components/layout';
import { focusRow } from '../components/list';
import { TabList, tabPanelProps } from '../components/TabList';
import { Tooltip } from '../components/tooltip';
import { dotDate, monthLabel } from '../format/days';
import { titleWithCount } from '../format/Count';
import { useNavigation } from '../navigation/navigation';
import { useNotice } from '../notice/NoticeProvider';
import { DayOpList } from '../oprows/DayOpList';
import { coverageCell, coverageMonths, monthCoverage } from '../statements/coverage';
import { isUnchecked } from '../statements/UncheckedMark';
import { useStatementsOver } from '../statements/useStatementsOver';
import { AccountHeader } from './AccountHeader';
import { BalanceChartCard } from './BalanceChartCard';
import { SnapshotDialog } from './SnapshotDialog';
import { SnapshotsTable } from './SnapshotsTable';
import { runStep, type SnapshotStep } from './snapshots';
import { StatementsTable } from './StatementsTable';
import { useAccountData, type AccountData } from './useAccountData';

type TabName = 'operations' | 'statements' | 'snapshots';

const tabsId = 'account';

// Deletes one balance and leaves a notice whose undo writes it back.
export function useRemoveSnapshot(account: string, onChanged: () => void): (row: SnapshotRow) => Promise<void> {
  const notify = useNotice();
  return async (row) => {
    await runStep(account, { op: 'delete', day: row.day });
    const back: SnapshotStep = { op: 'set', day: row.day, amount: row.amount, note: row.note };
    notify({ text: 'Остаток удалён', detail: `на ${dotDate(row.day)}`, undo: () => runStep(account, back) });
    onChanged();
  };
}

// `account` with all of its statements, once they are in.
function CoverageCard({ account, today }: { account: AccountRow | undefined; today: string }) {
  let body = <Loading />;
  if (account) {
    const months = coverageMonths(account.data_from, today);
    const cells = monthCoverage(account, months, today).map((m) => coverageCell(m, account.name));
    body = (
      <CoverageStrip
        label="Покрытие счёта выписками по месяцам"
        cells={cells}
        startLabel={monthLabel(months[0] ?? today, false)}
        endLabel={monthLabel(months.at(-1) ?? today, false)}
      />
    );
  }
  return (
    <Card class="account-coverage">
      <CardHeader title="Покрытие выписками" />
      <div class="account-card-body">{body}</div>
    </Card>
  );
}

function OperationsTab({ data, today, selected, onSelect }: {
  data: AccountData;
  today: string;
  selected: number | null;
  onSelect: (op: OpRow) => void;
}) {
  const { navigate } = useNavigation();
  const page = data.operations.data;
  if (!page) return data.operations.error ? null : <Loading />;
  if (page.total === 0) {
    return (
      <EmptyState
        title="Операций нет"
        text="Операции появятся, когда вы загрузите выписку этого счёта."
        action={<Button variant="primary" onClick={() => navigate({ page: 'statements' })}>К выпискам</Button>}
      />
    );
  }
  return (
    <>
      <DayOpList ops={page.items} days={page.days} today={today} selected={selected} onSelect={onSelect} balances={data.balances} />
      {page.total > page.items.length && (
        <div class="account-more">
          <Button onClick={data.more}>Показать ещё</Button>
        </div>
      )}
    </>
  );
}

export function AccountScreen({ id }: { id: string }) {
  const books = useBooks();
  const { navigate } = useNavigation();
  const account = books.account(id);
  const data = useAccountData(account);
  // The overview lists only its period's statements: the strip and the table ask for all.
  const listed = useStatementsOver(id);
  const statements = listed.accounts?.[0]?.statements;
  const [tab, setTab] = useState<TabName>('operations');
  const [selected, setSelected] = useState<OpRow | null>(null);
  const [dialog, setDialog] = useState<{ open: boolean; initial: SnapshotRow | null }>({ open: false, initial: null });
  const [failure, setFailure] = useState<unknown>(null);
  const remove = useRemoveSnapshot(id, books.changed);

  if (!account) {
    return (
      <Page>
        <ErrorBlock error={books.error} />
        {books.loading ? <Loading /> : <EmptyText>Счёт не найден</EmptyText>}
      </Page>
    );
  }

  const { today } = books;
  const loadError = data.history.error ?? data.operations.error ?? data.snapshots.error ?? listed.error;
  const opsTotal = data.operations.data?.total;
  const snapshots = data.snapshots.data ?? [];

  const archive = async (archived: boolean) => {
    setFailure(null);
    try {
      await api.editRegistry({ op: 'set_archived', folder: id, archived });
      books.changed();
    } catch (e) {
      setFailure(e);
    }
  };
  const deleteSnapshot = async (row: SnapshotRow) => {
    setFailure(null);
    try {
      await remove(row);
    } catch (e) {
      setFailure(e);
    }
  };
  const close = () => {
    if (!selected) return;
    const row = selected.id;
    setSelected(null);
    focusRow(String(row));
  };

  const tabs = [
    { value: 'operations' as const, label: opsTotal === undefined ? 'Операции' : titleWithCount('Операции', opsTotal) },
    { value: 'statements' as const, label: statements === undefined ? 'Выписки' : titleWithCount('Выписки', statements.length) },
    {
      value: 'snapshots' as const,
      label: (
        <Tooltip
          title="Введённые остатки"
          text="Остатки на конец дня — введённые вами или из выписки; от них считается остаток счёта."
        >
          {titleWithCount('Остатки', snapshots.length)}
        </Tooltip>
      ),
    },
  ];

  let panel;
  if (tab === 'operations') {
    panel = <OperationsTab data={data} today={today} selected={selected?.id ?? null} onSelect={setSelected} />;
  } else if (tab === 'statements') {
    panel = statements === undefined ? (listed.error ? null : <Loading />) : (
      <StatementsTable statements={statements} currency={account.currency} onChecked={books.changed} />
    );
  } else {
    panel = data.snapshots.data === undefined && !data.snapshots.error ? <Loading /> : (
      <SnapshotsTable
        snapshots={snapshots}
        currency={account.currency}
        onEdit={(row) => setDialog({ open: true, initial: row })}
        onDelete={(row) => void deleteSnapshot(row)}
      />
    );
  }

  return (
    <div class="account-screen">
      <Page>
        <AccountHeader
          account={account}
          onEnterBalance={() => setDialog({ open: true, initial: null })}
          onArchive={(archived) => void archive(archived)}
          unchecked={(statements ?? account.statements).some(isUnchecked)}
        />
        <ErrorBlock error={failure ?? loadError} />
        <div class="account">
          {(account.balance !== null || account.archived) && (
            <BalanceChartCard history={data.history.data ?? []} currency={account.currency} today={today} />
          )}
          <CoverageCard account={listed.accounts?.[0]} today={today} />
          <div class="account-tabs">
            <TabList value={tab} onChange={setTab} tabs={tabs} label="Разделы счёта" idBase={tabsId} />
            <div class="account-tab-panel" {...tabPanelProps(tabsId, tab)}>{panel}</div>
          </div>
        </div>
      </Page>
      {selected && (
        <OperationCard
          key={selected.id}
          op={selected}
          today={today}
          onClose={close}
          onAccount={(other) => navigate({ page: 'account', id: other })}
        />
      )}
      <SnapshotDialog
        account={account}
        today={today}
        open={dialog.open}
        onOpenChange={(open) => setDialog((d) => ({ ...d, open }))}
        onSaved={books.changed}
        initial={dialog.initial}
      />
    </div>
  );
}
