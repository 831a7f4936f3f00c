// The opening screen: one period of the user's money at a glance. It only reads and
// navigates; the overview itself comes from the books context.
import type { ComponentType } from 'preact';
import { useState } from 'preact/hooks';
import { useBooks } from '../client/books';
import { ErrorBlock, Loading, Page, PageHeader } from '../components/layout';
import { dayMonth } from '../format/days';
import { PeriodPicker } from '../period/PeriodPicker';
import { AttentionList } from './AttentionList';
import { CapitalCard } from './CapitalCard';
import { CategoryBars } from './CategoryBars';
import { FirstStart } from '../firststart/FirstStart';
import type { FirstStartProps } from '../firststart/FirstStart';
import { LatestOperations } from './LatestOperations';
import { PeriodCard } from './PeriodCard';

export interface OverviewViewProps {
  firstStart: ComponentType<FirstStartProps>;
}

export function OverviewScreen() {
  return <OverviewView firstStart={FirstStart} />;
}

// The screen around a given first-start panel; tests hand in their own.
export function OverviewView({ firstStart: FirstStart }: OverviewViewProps) {
  const books = useBooks();
  const { overview, today } = books;
  // After an import from the first-start panel it stays until the user closes it.
  const [keepFirstStart, setKeepFirstStart] = useState(false);
  const firstStart = overview !== undefined && (overview.accounts.length === 0 || keepFirstStart);

  let body;
  if (overview && firstStart) {
    body = (
      <FirstStart
        accounts={overview.accounts}
        today={today}
        onChanged={() => {
          setKeepFirstStart(true);
          books.changed();
        }}
        onDone={() => setKeepFirstStart(false)}
      />
    );
  } else if (overview) {
    body = (
      <div class="overview">
        <AttentionList warnings={overview.warnings} />
        <div class="overview-pair overview-capital-period">
          <CapitalCard overview={overview} today={today} />
          <PeriodCard period={overview.period} />
        </div>
        <div class="overview-pair overview-categories">
          <CategoryBars title="Траты по категориям" group="трата" entries={overview.period.spending} />
          <CategoryBars title="Поступления" group="поступление" entries={overview.period.income} />
        </div>
        <LatestOperations />
      </div>
    );
  } else if (books.error === null || books.error === undefined) {
    body = <Loading />;
  }

  return (
    <Page>
      <PageHeader
        title="Обзор"
        subtitle={`на ${dayMonth(today, today)}`}
        actions={firstStart ? undefined : <PeriodPicker value={books.period} onChange={books.setPeriod} today={today} />}
      />
      <ErrorBlock error={books.error} />
      {body}
    </Page>
  );
}
