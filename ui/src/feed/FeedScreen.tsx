// All operations of all accounts in the chosen period, searched and filtered, a page at a
// time; a row opens its card beside the list.
import { useState } from 'preact/hooks';
import { api, useBooks, useLoad } from '../client';
import type { OpRow } from '../client/records';
import { Button } from '../components/Button';
import { EmptyState, ErrorBlock, Loading, Page, PageHeader } from '../components/layout';
import { focusRow } from '../components/list';
import { OperationCard } from '../card/OperationCard';
import type { FeedFilter } from '../navigation/navigation';
import { useNavigation } from '../navigation/navigation';
import { DayOpList } from '../oprows/DayOpList';
import { PeriodPicker } from '../period/PeriodPicker';
import type { Period } from '../format/days';
import { Count } from '../format/Count';
import { ExportMenu } from './ExportMenu';
import { FeedFilters } from './FeedFilters';
import { cleared, feedQuery, feedSubtitle, isActive, wholeRangePeriod, type Filter } from './filter';
import { useFeedQuery } from './useFeedQuery';

// The feed's question without a page: the table takes every row it selects.
function exportQuery(filter: Filter, text: string, period: Period) {
  const { limit: _, ...question } = feedQuery(filter, text, period, 0);
  return question;
}

export function FeedScreen({ filter: initial }: { filter?: FeedFilter }) {
  const books = useBooks();
  const { navigate } = useNavigation();
  const [filter, setFilter] = useState<Filter>(() => ({ text: '', ...initial }));
  const [selected, setSelected] = useState<OpRow | null>(null);
  const { load, more, text } = useFeedQuery(filter, books.period, books.version);
  const directory = useLoad(() => api.directory(), [books.version]);

  const accounts = books.overview?.accounts;
  if (accounts !== undefined && accounts.length === 0) {
    return (
      <Page>
        <PageHeader title="Лента" />
        <EmptyState
          title="Операций пока нет"
          text="Здесь будут операции всех счетов — загрузите первые выписки."
          action={<Button variant="primary" onClick={() => navigate({ page: 'overview' })}>Начало работы</Button>}
        />
      </Page>
    );
  }

  const page = load.data;
  const active = isActive(filter);
  const wider = wholeRangePeriod(accounts ?? [], books.period, books.today);
  const close = () => {
    if (!selected) return;
    const id = selected.id;
    setSelected(null);
    focusRow(String(id));
  };

  let results;
  if (page && page.total === 0 && (active || wider)) {
    results = (
      <EmptyState
        title="Ничего не найдено"
        text={wider ? `За выбранный период ${active ? 'таких операций' : 'операций'} нет.` : 'Таких операций нет — попробуйте снять фильтры.'}
        action={
          <div class="feed-empty-actions">
            {wider && <Button variant="primary" onClick={() => books.setPeriod(wider)}>Искать за всё время</Button>}
            {active && <Button onClick={() => setFilter(cleared())}>Сбросить фильтры</Button>}
          </div>
        }
      />
    );
  } else if (page) {
    const left = page.total - page.items.length;
    results = (
      <>
        <DayOpList
          ops={page.items}
          days={page.days}
          today={books.today}
          selected={selected?.id ?? null}
          onSelect={setSelected}
          emptyText="Ничего не найдено"
        />
        {left > 0 && (
          <div class="feed-more">
            <Button onClick={more}><span>Показать ещё · осталось <Count n={left} /></span></Button>
          </div>
        )}
      </>
    );
  } else if (load.error === null) {
    results = <Loading />;
  }

  return (
    <div class="feed-screen">
      <Page>
        <PageHeader
          title="Лента"
          subtitle={page ? feedSubtitle(page.total, page.totals, active) : undefined}
          actions={
            <div class="feed-actions">
              <PeriodPicker value={books.period} onChange={books.setPeriod} today={books.today} />
              <ExportMenu query={() => exportQuery(filter, text, books.period)} />
            </div>
          }
        />
        <FeedFilters
          filter={filter}
          onChange={setFilter}
          accounts={accounts ?? []}
          categories={directory.data?.categories ?? []}
          parties={directory.data?.parties ?? []}
        />
        <ErrorBlock error={load.error} />
        <div class="feed-results">{results}</div>
      </Page>
      {selected && (
        <OperationCard
          key={selected.id}
          op={selected}
          today={books.today}
          onClose={close}
          onAccount={(id) => navigate({ page: 'account', id })}
        />
      )}
    </div>
  );
}
