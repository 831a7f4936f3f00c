// Where statements enter: PDF files dropped or chosen, the latest imports and how well
// each month of each account is covered.
import { api } from '../client/api';
import { useBooks } from '../client/books';
import { useLoad } from '../client/useLoad';
import { Card, CardHeader, ErrorBlock, Loading, Page, PageHeader } from '../components/layout';
import { useNavigation, type ScreenProps } from '../navigation/navigation';
import { counted, nouns } from '../format/numbers';
import { AccountsCoverage } from './AccountsCoverage';
import { BankHintCard } from './BankHintCard';
import { WebBanksCard } from './WebBanksCard';
import { DocumentTable } from './DocumentTable';
import { PdfImport } from './PdfImport';
import { RecentStatements } from './RecentStatements';
import { useStatementsOver } from './useStatementsOver';

// The route's bank stays in the props: a visit with another bank keeps the screen's state.
export function StatementsScreen({ bank }: ScreenProps<'statements'>) {
  const books = useBooks();
  const { navigate } = useNavigation();
  const { overview, today } = books;
  // One `banks` for the page: its bank rows and the bank hint read the same answer.
  const banks = useLoad(() => api.banks(), []);
  const listed = useStatementsOver();
  const accounts = listed.accounts;
  const openAccount = (id: string) => navigate({ page: 'account', id });

  let subtitle: string | undefined;
  if (accounts) {
    const o = accounts.reduce((n, a) => n + a.statements.length, 0);
    const s = accounts.length;
    subtitle = `${counted(o, nouns.statement)} · ${counted(s, nouns.account)}`;
  }

  return (
    <Page>
      <PageHeader title="Выписки" subtitle={subtitle} />
      <div class="statements">
        {bank !== undefined && <BankHintCard bank={bank} banks={banks} />}
        <WebBanksCard banks={banks} />
        <div class="statements-import">
          <PdfImport accounts={overview?.accounts ?? []} onImported={books.changed} />
          <DocumentTable />
        </div>
        <ErrorBlock error={books.error ?? listed.error} />
        <Card class="recent-card">
          <CardHeader title="Последние загрузки" />
          {accounts ? <RecentStatements accounts={accounts} onPick={openAccount} onChecked={books.changed} /> : <Loading />}
        </Card>
        {accounts && accounts.length > 0 && (
          <Card class="coverage-card">
            <CardHeader title="Покрытие по месяцам" />
            <div class="coverage-body">
              <AccountsCoverage accounts={accounts} today={today} onPick={openAccount} />
            </div>
          </Card>
        )}
      </div>
    </Page>
  );
}
