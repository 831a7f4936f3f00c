// The main column: window-drag strip, notices, the start-up banner and the current screen.
import type { ComponentType } from 'preact';
import { api } from '../client/api';
import { afterFirstFrame } from '../client/firstFrame';
import { useLoad } from '../client/useLoad';
import { NoticeProvider } from '../notice';
import { useNavigation, type Route } from '../navigation/navigation';
import { pages, type PageTable } from './pages';
import { windowDrag } from './windowDrag';

// Loaded once per page, not on books changes: the start-up error cannot change afterwards.
export function StartupBanner() {
  const about = useLoad(() => afterFirstFrame(api.about), []);
  const error = about.data?.startup_error;
  if (typeof error !== 'string' || error === '') return null;
  return (
    <div class="startup-banner">
      <div class="error-block" role="alert">{`База не подготовлена: ${error}`}</div>
    </div>
  );
}

function CurrentScreen({ route, table }: { route: Route; table: PageTable }) {
  const { page, ...params } = route;
  // The table pairs every page with its own parameters; the lookup cannot show it.
  const Screen = table[page].screen as ComponentType<typeof params>;
  return <Screen {...params} />;
}

// `table` is the pages of the program; tests hand in their own screens.
export function PageView({ table = pages }: { table?: PageTable }) {
  const { route, visit } = useNavigation();
  let key: string = route.page;
  if (table[route.page].perVisit) key = `${route.page}:${visit}`;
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
