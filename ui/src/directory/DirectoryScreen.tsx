// The reference book: accounts, parties, categories, cards and the agent's proposals, with
// the selected party's panel beside the tabs.
import { useState } from 'preact/hooks';
import { api, useBooks, useLoad } from '../client';
import { ErrorBlock, Loading, Page, PageHeader } from '../components/layout';
import { focusRow } from '../components/list';
import { TabList, tabPanelProps } from '../components/TabList';
import { Hint } from '../components/tooltip';
import { titleWithCount } from '../format/Count';
import { useNavigation } from '../navigation/navigation';
import { AccountsTab } from './AccountsTab';
import { CardsTab } from './CardsTab';
import { CategoriesTab } from './CategoriesTab';
import { MappingsTab } from './MappingsTab';
import { PartiesTab, partyRowId } from './PartiesTab';
import { PartyPanel } from './PartyPanel';
import { ProposalsTab } from './ProposalsTab';
import { useDirectory } from './useDirectory';

export type DirectoryTab = 'accounts' | 'parties' | 'categories' | 'cards' | 'mappings' | 'proposals';

const ID_BASE = 'directory';

export function DirectoryScreen({ party }: { party?: string }) {
  const books = useBooks();
  const { navigate } = useNavigation();
  const { directory, error, edit, run } = useDirectory();
  const [tab, setTab] = useState<DirectoryTab>(party !== undefined ? 'parties' : 'accounts');
  const [selected, setSelected] = useState<number | null>(party !== undefined ? Number(party) : null);
  // The saved mappings live apart from the registry: their own load, reloaded on their edits.
  const mappings = useLoad(() => api.fileProfiles(), [books.version]);

  const shown = selected === null ? undefined : directory?.parties.find((p) => p.id === selected);
  const close = () => {
    if (selected === null) return;
    setSelected(null);
    focusRow(partyRowId(selected));
  };

  let body;
  if (directory) {
    const tabs = [
      { value: 'accounts' as const, label: titleWithCount('Счета', directory.accounts.length) },
      { value: 'parties' as const, label: titleWithCount('Стороны', directory.parties.length) },
      { value: 'categories' as const, label: titleWithCount('Категории', directory.categories.length) },
      { value: 'cards' as const, label: titleWithCount('Карты', directory.cards.length) },
      // Shown with none saved too: a mapping file another user gave is loaded there.
      { value: 'mappings' as const, label: titleWithCount('Разметки файлов', mappings.data?.length ?? 0) },
      { value: 'proposals' as const, label: titleWithCount('Предложения агента', directory.proposals.length) },
    ];
    let content;
    switch (tab) {
      case 'accounts':
        content = (
          <AccountsTab
            accounts={directory.accounts}
            overviewRow={books.account}
            edit={edit}
            run={run}
            onStart={() => navigate({ page: 'overview' })}
          />
        );
        break;
      case 'parties':
        content = (
          <PartiesTab
            parties={directory.parties}
            categories={directory.categories}
            selected={shown?.id ?? null}
            onSelect={setSelected}
            edit={edit}
          />
        );
        break;
      case 'categories':
        content = <CategoriesTab categories={directory.categories} edit={edit} run={run} />;
        break;
      case 'cards':
        content = <CardsTab cards={directory.cards} edit={edit} run={run} />;
        break;
      case 'mappings':
        content = <MappingsTab profiles={mappings.data ?? []} onChanged={mappings.reload} />;
        break;
      case 'proposals':
        content = <ProposalsTab proposals={directory.proposals} edit={edit} />;
        break;
    }
    body = (
      <>
        <TabList
          value={tab}
          tabs={tabs}
          label="Разделы справочника"
          idBase={ID_BASE}
          onChange={(next) => {
            setTab(next);
            setSelected(null);
          }}
        />
        <div class="directory-panel" {...tabPanelProps(ID_BASE, tab)}>{content}</div>
      </>
    );
  } else if (error === null) {
    body = <Loading />;
  }

  return (
    <div class="directory-screen">
      <Page>
        <PageHeader
          title={
            <>
              Справочник
              <Hint
                title="Зачем справочник"
                text="По нему выписки раскладываются по счетам, а текст для агента обезличивается. Правки применяются сразу, отчёты пересчитываются."
              />
            </>
          }
        />
        <ErrorBlock error={error} />
        {body}
      </Page>
      {shown && directory && (
        <PartyPanel key={shown.id} party={shown} categories={directory.categories} edit={edit} run={run} onClose={close} />
      )}
    </div>
  );
}
