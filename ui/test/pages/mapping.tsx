// A test-only page for the browser tests: «Разметка файла» over a VTB-like file, the
// «не сверено» marks and the saved mappings, answered by the page's own bridge. Built into
// dist-test/, never into the shipped bundle.
import './mappingBridge';
import { render, type JSX } from 'preact';
import { useState } from 'preact/hooks';
import '../../src/theme/theme.css';
import '../../src/statements/statements.css';
import '../../src/account/account.css';
import '../../src/directory/directory.css';
import '../../src/card/card.css';
import { keepPrivateFromReaders } from '../../src/components/privacy';
import type { FileProfile } from '../../src/client/records';
import type { AccountRow } from '../../src/client/records';
import { Button } from '../../src/components/Button';
import { MappingsTab } from '../../src/directory/MappingsTab';
import { StatementsTable } from '../../src/account/StatementsTable';
import { FileMapping } from '../../src/statements/FileMapping';
import { draftProfile } from '../../src/statements/mapping';
import { ProfileChoice } from '../../src/statements/ProfileChoice';
import { RecentStatements } from '../../src/statements/RecentStatements';
import { firstPreview } from './mappingBridge';

const view = new URLSearchParams(location.search).get('view') ?? 'mapping';

function MappingFixture() {
  const [open, setOpen] = useState(true);
  const [done, setDone] = useState('');
  const file = new File(['Дата;Сумма'], 'vtb-май.csv', { type: 'text/csv' });
  return (
    <main class="fixture" style={{ padding: '16px' }}>
      <Button id="reopen" onClick={() => setOpen(true)}>Разметить</Button>
      <p id="done">{done}</p>
      {open && (
        <FileMapping
          file={file}
          preview={firstPreview}
          initial={draftProfile(firstPreview)}
          onImported={(reply) => {
            setDone(`${reply.ok ? 'загружена' : 'ошибка'}`);
            setOpen(false);
          }}
          onClose={() => setOpen(false)}
        />
      )}
    </main>
  );
}

const statementRows = [
  { from: '2025-04-01', to: '2025-04-30', created: '2025-05-01', file: 'a.pdf', name: 'tbank-апрель.pdf', imported: '2025-05-01T10:00:00', opening: '1000.00', closing: '1500.00', id: 1, level: 'printed' },
  { from: '2025-05-01', to: '2025-05-04', created: null, file: 'b.csv', name: 'tbank-май.csv', imported: '2025-05-05T09:30:00', opening: null, closing: '1200.00', id: 2, level: 'none' },
];

const account = {
  id: 'file/tbank', name: 'Карта Т-Банка', bank: 'file', bank_name: 'Т-Банк (файл)', archived: false, kind: 'current',
  currency: 'RUB', data_from: '2025-04-01', data_to: '2025-05-04', balance: '1200.00', balance_rub: '1200.00',
  as_of: '2025-05-04', stale: false, has_snapshot: false, unchecked: true, statements: statementRows,
} as unknown as AccountRow;

function MarksFixture() {
  return (
    <main class="fixture" style={{ padding: '16px', display: 'flex', flexDirection: 'column', gap: '24px' }}>
      <section class="card"><RecentStatements accounts={[account]} onPick={() => undefined} onChecked={() => undefined} /></section>
      <section class="card"><StatementsTable statements={account.statements} currency="RUB" onChecked={() => undefined} /></section>
    </main>
  );
}

const saved: FileProfile[] = [
  { ...draftProfile(firstPreview), name: 'ВТБ, карта …1234', bank: 'ВТБ', account_number: '40817810000000001234' },
  { ...draftProfile(firstPreview), name: 'Т-Банк CSV', bank: 'Т-Банк', encoding: 'utf-8' },
];

function MappingsFixture() {
  return (
    <main class="fixture" style={{ padding: '16px' }}>
      <section class="card directory-panel"><MappingsTab profiles={saved} onChanged={() => undefined} /></section>
    </main>
  );
}

function ChoiceFixture() {
  const [chosen, setChosen] = useState('');
  return (
    <main class="fixture" style={{ padding: '16px' }}>
      <p id="done">{chosen}</p>
      {chosen === '' && (
        <ProfileChoice
          fileName="vtb-май.csv"
          names={saved.map((p) => p.name)}
          profiles={saved}
          onChoose={setChosen}
          onClose={() => setChosen('закрыто')}
        />
      )}
    </main>
  );
}

const views: Record<string, () => JSX.Element> = {
  mapping: MappingFixture, marks: MarksFixture, mappings: MappingsFixture, choice: ChoiceFixture,
};

keepPrivateFromReaders();
const root = document.getElementById('root');
const View = views[view] ?? MappingFixture;
if (root) render(<View />, root);
