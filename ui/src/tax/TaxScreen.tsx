// The year's income tax as the statements and the broker's operations show it. The screen
// only lays out one report; every amount is the report's own.
import { useState } from 'preact/hooks';
import { api } from '../client/api';
import { useBooks } from '../client/books';
import type { TaxYearReport } from '../client/records';
import { useLoad } from '../client/useLoad';
import { Button } from '../components/Button';
import { EmptyState, ErrorBlock, Loading, Page, PageHeader } from '../components/layout';
import { SegmentedControl } from '../components/SegmentedControl';
import { Hint } from '../components/tooltip';
import { dotDate } from '../format/days';
import { useNavigation } from '../navigation/navigation';
import { IisCard, InvestBaseCard, MainBaseCard } from './BaseCards';
import { SummaryCard } from './SummaryCard';
import { taxYears } from './taxText';
import { NumbersInText } from '../format/NumbersInText';

const estimateHint =
  'Начисленная зарплата и налог с неё восстановлены по суммам на счёт по шкале 13–22 % — это оценка, а не справка работодателя: вычеты, другие работодатели и выплаты не через «Зарплату» в выписках не видны. Брокер — по его операциям, факт с 1 января.';

const beforeReport = 'НДФЛ за год по выпискам и операциям брокера, факт с 1 января';

export function TaxScreen() {
  const books = useBooks();
  // Today comes with the first overview; until then no year is asked for.
  if (books.overview === undefined && (books.error === null || books.error === undefined)) {
    return (
      <Page>
        <PageHeader title="Налоги" subtitle={beforeReport} />
        <Loading />
      </Page>
    );
  }
  return <TaxYearScreen />;
}

function TaxYearScreen() {
  const books = useBooks();
  const { navigate } = useNavigation();
  const { today } = books;
  const [year, setYear] = useState(() => Number(today.slice(0, 4)));
  const load = useLoad(() => api.taxYear(year), [year, books.version]);
  const report = load.data;
  const noAccounts = books.overview !== undefined && books.overview.accounts.length === 0;
  const shown = report !== undefined && !noAccounts;

  const years = taxYears(today);
  const choices = years.map((y) => ({ value: String(y), label: String(y) }));

  let body;
  if (report !== undefined && noAccounts) {
    body = (
      <EmptyState
        title="Здесь будет НДФЛ за год"
        text="Загрузите выписки — налог посчитается по зарплате, процентам и операциям брокера."
        action={<Button variant="primary" onClick={() => navigate({ page: 'overview' })}>Начало работы</Button>}
      />
    );
  } else if (report !== undefined) {
    body = <TaxReport report={report} today={today} />;
  } else if (load.error === null || load.error === undefined) {
    body = <Loading />;
  }

  return (
    <Page>
      <PageHeader
        title="Налоги"
        subtitle={
          shown ? (
            <>
              {`По данным на ${dotDate(report.as_of)} · НДФЛ с зарплаты — расчёт по выпискам`}{' '}
              <Hint title="Расчёт по выпискам" text={estimateHint} side="bottom" />
            </>
          ) : (
            beforeReport
          )
        }
        actions={<SegmentedControl label="Год" value={String(year)} onChange={(v) => setYear(Number(v))} choices={choices} />}
      />
      <ErrorBlock error={load.error} />
      {body}
    </Page>
  );
}

function TaxReport({ report, today }: { report: TaxYearReport; today: string }) {
  return (
    <div class="tax">
      <SummaryCard report={report} today={today} />
      <div class="tax-cards">
        <MainBaseCard report={report} />
        <InvestBaseCard report={report} />
        <IisCard report={report} />
      </div>
      {report.notes.length > 0 && (
        <ul class="tax-notes">
          {report.notes.map((note, i) => <li key={i} class="tax-note"><NumbersInText text={`· ${note}`} /></li>)}
        </ul>
      )}
    </div>
  );
}
