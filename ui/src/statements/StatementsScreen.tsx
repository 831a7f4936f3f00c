// Where statements enter: PDF files dropped or chosen, the latest imports and how well
// each month of each account is covered.
import { useBooks } from '../client/books';
import { Card, CardHeader, ErrorBlock, Loading, Page, PageHeader } from '../components/layout';
import { useNavigation, type ScreenProps } from '../navigation/navigation';
import { plural } from '../format/numbers';
import { AccountsCoverage } from './AccountsCoverage';
import { BankHintCard } from './BankHintCard';
import { WebBanksCard } from './WebBanksCard';
import { DocumentTable } from './DocumentTable';
import { PdfImport } from './PdfImport';
import { RecentStatements } from './RecentStatements';

// The route's bank stays in the props: a visit with another bank keeps the screen's state.
export function StatementsScreen({ bank }: ScreenProps<'statements'>) {
  const books = useBooks();
  const { navigate } = useNavigation();
  const { overview, today } = books;
  const openAccount = (id: string) => navigate({ page: 'account', id });

  let subtitle: string | undefined;
  if (overview) {
    const o = overview.accounts.reduce((n, a) => n + a.statements.length, 0);
    const s = overview.accounts.length;
    subtitle = `${o} ${plural(o, 'выписка', 'выписки', 'выписок')} · ${s} ${plural(s, 'счёт', 'счёта', 'счетов')}`;
  }

  return (
    <Page>
      <PageHeader title="Выписки" subtitle={subtitle} />
      <div class="statements">
        {bank !== undefined && <BankHintCard bank={bank} />}
        <WebBanksCard />
        <div class="statements-import">
          <PdfImport accounts={overview?.accounts ?? []} onImported={books.changed} />
          <DocumentTable />
        </div>
        <ErrorBlock error={books.error} />
        <Card class="recent-card">
          <CardHeader title="Последние загрузки" />
          {overview ? <RecentStatements accounts={overview.accounts} onPick={openAccount} /> : <Loading />}
        </Card>
        {overview && overview.accounts.length > 0 && (
          <Card class="coverage-card">
            <CardHeader title="Покрытие по месяцам" />
            <div class="coverage-body">
              <AccountsCoverage accounts={overview.accounts} today={today} onPick={openAccount} />
            </div>
          </Card>
        )}
      </div>
    </Page>
  );
}
