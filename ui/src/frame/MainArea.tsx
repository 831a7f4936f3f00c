// The main column: window-drag strip, notices, the start-up banner and the current screen.
import type { ComponentType } from 'preact';
import { api } from '../client/api';
import { useBooks } from '../client/books';
import { useLoad } from '../client/useLoad';
import { ErrorBlock, Page, PageHeader } from '../components/layout';
import { NoticeProvider } from '../notice';
import { useNavigation, type PageName, type Route } from './navigation';
import { screens, type ScreenTable } from './screens';
import { sections } from './sections';
import { windowDrag } from './windowDrag';

// Loaded once per page, not on books changes: the start-up error cannot change afterwards.
export function StartupBanner() {
  const about = useLoad(() => api.about(), []);
  const error = about.data?.startup_error;
  if (typeof error !== 'string' || error === '') return null;
  return (
    <div class="startup-banner">
      <div class="error-block" role="alert">{`База не подготовлена: ${error}`}</div>
    </div>
  );
}

// Screens rebuilt from scratch on every visit, taking their parameters afresh.
const perVisit: ReadonlySet<PageName> = new Set(['feed', 'completeness', 'directory']);

function titleOf(route: Route, accountName: (id: string) => string | undefined): string {
  if (route.page === 'account') return accountName(route.id) ?? 'Счёт';
  return sections.find((s) => s.page === route.page)?.label ?? '';
}

// A screen not built yet: its title over an empty page, and why the books did not load.
function EmptyScreen({ title, error }: { title: string; error: unknown }) {
  return (
    <Page>
      <PageHeader title={title} />
      <ErrorBlock error={error} />
    </Page>
  );
}

function CurrentScreen({ route, table }: { route: Route; table: ScreenTable }) {
  const books = useBooks();
  const { page, ...params } = route;
  // The table pairs every page with its own parameters; the lookup cannot show it.
  const Screen = table[page] as ComponentType<typeof params> | undefined;
  if (Screen) return <Screen {...params} />;
  return <EmptyScreen title={titleOf(route, (id) => books.account(id)?.name)} error={books.error} />;
}

// `table` is the screens of the program; tests hand in their own.
export function PageView({ table = screens }: { table?: ScreenTable }) {
  const { route, visit } = useNavigation();
  let key: string = route.page;
  if (perVisit.has(route.page)) key = `${route.page}:${visit}`;
  else if (route.page === 'account') key = `account:${route.id}`;
  return (
    <div class="page-view" key={key} data-page={route.page}>
      <CurrentScreen route={route} table={table} />
    </div>
  );
}

export function MainArea() {
  return (
    <main class="area main-area">
      <div class="window-drag-strip" {...windowDrag} />
      <NoticeProvider>
        <div class="main-column">
          <StartupBanner />
          <PageView />
        </div>
      </NoticeProvider>
    </main>
  );
}
