// The broker portfolio: the link to the broker, the accounts and their result, and the
// tabs of bonds, results, the individual investment accounts, risks and positions. Every
// figure comes from one `invest` answer; the network is used only from the link card.
import { useState } from 'preact/hooks';
import { api } from '../client/api';
import { useBooks } from '../client/books';
import type { InvestView, PositionRow } from '../client/records';
import { useLoad } from '../client/useLoad';
import { ErrorBlock, Loading, Page, PageHeader } from '../components/layout';
import { focusRow } from '../components/list';
import { useSessionValue } from '../components/stored';
import { TabList, tabPanelProps } from '../components/TabList';
import { dotDate } from '../format/days';
import { BondPanel } from './BondPanel';
import { BondSummaryCard, FuturePaymentsCard, HoldCard } from './BondTab';
import { BrokerLinkCard } from './BrokerLinkCard';
import { IisBlock } from './IisBlock';
import { InvestAccountTiles } from './InvestAccountTiles';
import { investTabs, shownTab, totalResult, type InvestTab } from './investView';
import { PositionsCard } from './PositionsTable';
import { ResultsTable, ValueByDayChart } from './ResultTab';
import { RiskCard, StructureCard } from './RiskTab';

const idBase = 'invest';

export function InvestScreen() {
  const books = useBooks();
  const [reloads, setReloads] = useState(0);
  const [loaded, setLoaded] = useState<string | null>(null);
  const [chosen, setChosen] = useState<PositionRow | null>(null);
  const load = useLoad(() => api.invest(), [books.version, reloads]);
  const view = load.data;

  // A load also rewrites the broker's statements in the books.
  const changed = (result?: string) => {
    setLoaded(result ?? null);
    setReloads((n) => n + 1);
    books.changed();
  };
  const close = () => {
    if (!chosen) return;
    const uid = chosen.uid;
    setChosen(null);
    focusRow(uid);
  };

  let body;
  if (view !== undefined) {
    body = (
      <InvestBody view={view} loaded={loaded} onChange={changed} chosen={chosen?.uid ?? null} onChoose={setChosen} />
    );
  } else if (load.error === null || load.error === undefined) {
    body = <Loading />;
  }
  return (
    <div class="invest-screen">
      <Page>
        <PageHeader
          title="Инвестиции"
          subtitle={view?.as_of ? `Т-Инвестиции: портфель на ${dotDate(view.as_of)}` : 'Т-Инвестиции'}
        />
        <ErrorBlock error={load.error} />
        {body}
      </Page>
      {chosen && <BondPanel key={chosen.uid} position={chosen} onClose={close} />}
    </div>
  );
}

function InvestBody({ view, loaded, onChange, chosen, onChoose }: {
  view: InvestView;
  loaded: string | null;
  onChange: (result?: string) => void;
  chosen: string | null;
  onChoose: (position: PositionRow) => void;
}) {
  const { today } = useBooks();
  const [stored, store] = useSessionValue('invest.tab', 'bonds');
  const tabs = investTabs(view);
  const tab = shownTab(tabs, stored);
  const a = view.analytics;
  return (
    <div class="invest">
      <BrokerLinkCard
        connected={view.connected}
        tokenPlace={view.token_place}
        unavailable={view.token_unknown}
        onChange={onChange}
      />
      {loaded !== null && <p class="invest-grey invest-loaded">{`Загружено: ${loaded}`}</p>}
      {view.accounts.length > 0 && <InvestAccountTiles accounts={view.accounts} total={totalResult(a.results)} />}
      {tab !== null && (
        <div class="invest-tabs">
          <TabList value={tab} onChange={(t: InvestTab) => store(t)} tabs={tabs} label="Инвестиции" idBase={idBase} />
          <div {...tabPanelProps(idBase, tab)} class="invest-panel">
            {tab === 'bonds' && (
              <>
                {a.summary !== null && <BondSummaryCard summary={a.summary} asOf={view.as_of} />}
                {a.hold !== null && <HoldCard hold={a.hold} asOf={view.as_of} />}
                {a.summary !== null && <FuturePaymentsCard months={a.months} years={a.years} />}
              </>
            )}
            {tab === 'result' && (
              <>
                {a.results.length > 0 && <ResultsTable results={a.results} />}
                {view.history.length > 1 && <ValueByDayChart history={view.history} today={today} />}
              </>
            )}
            {tab === 'iis' && a.iis.map((row, i) => <IisBlock key={`${i}:${row.account}`} row={row} today={today} />)}
            {tab === 'risks' && (
              <>
                {a.structure.length > 0 && (
                  <StructureCard blocks={a.structure} warnings={a.warnings} asOf={view.as_of} />
                )}
                {a.risk.length > 0 && <RiskCard risk={a.risk} asOf={view.as_of} />}
              </>
            )}
            {tab === 'positions' && (
              <PositionsCard positions={view.positions} asOf={view.as_of} chosen={chosen} onChoose={onChoose} />
            )}
          </div>
        </div>
      )}
    </div>
  );
}
