// How each salary payout is spread over envelopes, items and savings, and whether the
// planned transfers were made. Every figure comes from one `distribution` answer.
import { useState } from 'preact/hooks';
import { SnapshotDialog } from '../account/SnapshotDialog';
import { api } from '../client/api';
import { useBooks } from '../client/books';
import type { Distribution } from '../client/records';
import { useLoad } from '../client/useLoad';
import { Button } from '../components/Button';
import { EmptyState, ErrorBlock, Loading, Page, PageHeader } from '../components/layout';
import { TabList, tabPanelProps } from '../components/TabList';
import { useNavigation } from '../navigation/navigation';
import { BudgetSettings } from './BudgetSettings';
import { CurrentPayoutCard } from './CurrentPayoutCard';
import { NextPayoutCard } from './NextPayoutCard';
import { PastPayouts } from './PastPayouts';

type DistributionTab = 'next' | 'history' | 'params';

const idBase = 'distribution';

export function DistributionScreen() {
  const books = useBooks();
  const load = useLoad(() => api.distribution(), [books.version]);
  const data = load.data;
  let body;
  if (data !== undefined) body = <DistributionBody data={data} />;
  else if (load.error === null || load.error === undefined) body = <Loading />;
  return (
    <Page>
      <PageHeader title="Распределение" subtitle="выплаты по конвертам, статьям и накоплениям" />
      <ErrorBlock error={load.error} />
      {body}
    </Page>
  );
}

interface BalanceEntry {
  account: string;
  day: string;
}

function DistributionBody({ data }: { data: Distribution }) {
  const books = useBooks();
  const { navigate } = useNavigation();
  const [tab, setTab] = useState<DistributionTab>('next');
  const [entry, setEntry] = useState<BalanceEntry | null>(null);
  const today = books.today;

  if (data.accounts.length === 0) {
    return (
      <EmptyState
        title="Здесь будет план распределения зарплаты"
        text="Загрузите выписки — затем задайте роли счетов: куда приходит выплата, что пополнять и куда откладывать."
        action={<Button variant="primary" onClick={() => navigate({ page: 'overview' })}>Начало работы</Button>}
      />
    );
  }

  const enterBalance = (account: string, day: string) => {
    if (books.account(account) === undefined) navigate({ page: 'account', id: account });
    else setEntry({ account, day });
  };
  const openSettings = () => setTab('params');
  const entryAccount = entry === null ? undefined : books.account(entry.account);

  const tabs = [
    { value: 'next' as const, label: data.current === null ? 'Ближайшая выплата' : 'Текущая выплата' },
    { value: 'history' as const, label: 'Прошлые выплаты' },
    { value: 'params' as const, label: 'Параметры' },
  ];
  return (
    <div class="dist">
      <TabList value={tab} onChange={setTab} tabs={tabs} label="Распределение" idBase={idBase} />
      <div {...tabPanelProps(idBase, tab)} class="dist-panel">
        {tab === 'next' && (
          <>
            {data.current !== null && (
              <CurrentPayoutCard
                plan={data.current}
                accounts={data.accounts}
                today={today}
                enterBalance={enterBalance}
                openSettings={openSettings}
              />
            )}
            <NextPayoutCard
              plan={data.next}
              hasCurrent={data.current !== null}
              today={today}
              enterBalance={enterBalance}
              openSettings={openSettings}
            />
          </>
        )}
        {tab === 'history' && <PastPayouts payouts={data.payouts} today={today} />}
        {tab === 'params' && <BudgetSettings data={data} onSaved={books.changed} />}
      </div>
      {entry !== null && entryAccount !== undefined && (
        <SnapshotDialog
          account={entryAccount}
          today={today}
          day={entry.day}
          open
          onOpenChange={(open) => !open && setEntry(null)}
          onSaved={books.changed}
        />
      )}
    </div>
  );
}
