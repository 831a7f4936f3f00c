// Every statement of every account, newest import first; five until unfolded.
import { useState } from 'preact/hooks';
import type { AccountRow, StatementRow } from '../client/records';
import { Button } from '../components/Button';
import { EmptyText } from '../components/layout';
import { dotDate } from '../format/days';
import { nounAfter, nouns } from '../format/numbers';
import { useStepped } from './stepped';
import { useRovingList } from '../components/rovingList';
import { StatementMark } from './UncheckedMark';
import { StatementDeleteButton, deletable } from './StatementDelete';

export const RECENT_STATEMENTS = 5;

export interface RecentStatement {
  statement: StatementRow;
  account: AccountRow;
}

function byText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export function recentStatements(accounts: ReadonlyArray<AccountRow>): RecentStatement[] {
  const all = accounts.flatMap((account) => account.statements.map((statement) => ({ statement, account })));
  return all.sort((x, y) => byText(y.statement.imported, x.statement.imported) || byText(y.statement.to, x.statement.to));
}

// "2025-05-05T14:03:27" reads "05.05.2025 14:03".
export function importedText(imported: string): string {
  const at = imported.indexOf('T');
  const day = at < 0 ? imported : imported.slice(0, at);
  const time = at < 0 ? '' : imported.slice(at + 1, at + 6);
  return `${dotDate(day)} ${time}`.trim();
}

function Row({ item, onPick, onChecked }: { item: RecentStatement; onPick: (account: string) => void; onChecked: () => void }) {
  const { statement, account } = item;
  const name = statement.name ?? '—';
  return (
    <div role="row" class="recent-row">
      <span role="cell" class="recent-file" title={name}>{name}</span>
      <span role="cell" class="recent-account">
        <button type="button" class="recent-account-button sensitive" onClick={() => onPick(account.id)}>
          <span class="recent-dim">{`${account.bank_name} · `}</span>
          {account.name}
        </button>
      </span>
      <span role="cell" class="recent-period"><span class="num">{`${dotDate(statement.from)} — ${dotDate(statement.to)}`}</span></span>
      <span role="cell" class="recent-imported"><span class="num">{importedText(statement.imported)}</span></span>
      <span role="cell" class="recent-badge"><StatementMark statement={statement} onChecked={onChecked} /></span>
      <span role="cell" class="recent-actions">
        {deletable(account) && <StatementDeleteButton statement={statement} account={account} onDeleted={onChecked} />}
      </span>
    </div>
  );
}

export function RecentStatements({ accounts, onPick, onChecked }: {
  accounts: ReadonlyArray<AccountRow>;
  onPick: (account: string) => void;
  // A statement was checked by balances typed at its mark, or deleted.
  onChecked: () => void;
}) {
  const [unfolded, setUnfolded] = useState(false);
  const rows = useRovingList('grid');
  const all = recentStatements(accounts);
  const wanted = unfolded ? all.length : Math.min(all.length, RECENT_STATEMENTS);
  const shown = useStepped(wanted);
  if (all.length === 0) return <EmptyText>Выписок ещё нет — загрузите файлы выше</EmptyText>;
  return (
    <div class="recent">
      <div role="table" class="recent-table" ref={rows}>
        <div role="row" class="recent-row recent-head">
          <span role="columnheader">Файл</span>
          <span role="columnheader">Счёт</span>
          <span role="columnheader">Период</span>
          <span role="columnheader">Загружена</span>
          <span role="columnheader" />
          <span role="columnheader" />
        </div>
        {all.slice(0, shown).map((item) => (
          <Row key={`${item.account.id}/${item.statement.from}/${item.statement.to}/${item.statement.file ?? ''}`} item={item} onPick={onPick} onChecked={onChecked} />
        ))}
      </div>
      {all.length > RECENT_STATEMENTS && (
        <Button size="sm" variant="ghost" class="recent-more" onClick={() => setUnfolded(!unfolded)}>
          {/* The count is a figure: private mode hides it as the header's. */}
          {unfolded ? 'Свернуть' : <span>Показать все · <span class="num">{all.length}</span>{` ${nounAfter(all.length, nouns.statement)}`}</span>}
        </Button>
      )}
    </div>
  );
}
