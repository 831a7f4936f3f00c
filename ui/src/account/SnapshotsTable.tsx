// The balances entered by hand or taken from statements, newest first, each beside the
// balance the statements give for its day.
import type { SnapshotRow } from '../client/records';
import { Badge } from '../components/badges';
import { Button } from '../components/Button';
import { ConfirmButton } from '../components/ConfirmButton';
import { EmptyText } from '../components/layout';
import { Tooltip } from '../components/tooltip';
import { dotDate } from '../format/days';
import { money } from '../format/money';
import { useRovingList } from '../components/rovingList';

export interface SnapshotsTableProps {
  snapshots: ReadonlyArray<SnapshotRow>;
  currency: string;
  onEdit: (snapshot: SnapshotRow) => void;
  onDelete: (snapshot: SnapshotRow) => void;
}

function ByStatements({ row, currency }: { row: SnapshotRow; currency: string }) {
  return (
    <>
      <span class="num">{row.statements === null ? '—' : money(row.statements, currency)}</span>
      {row.mismatch !== null && (
        <div class="account-mismatch">
          <Tooltip
            title="Остаток расходится с выписками"
            text="Остаток счёта считается от введённого — поправьте или удалите его."
          >
            <Badge tone="warning">{`расходится на ${money(row.mismatch, currency, { sign: true })}`}</Badge>
          </Tooltip>
        </div>
      )}
    </>
  );
}

function Note({ row }: { row: SnapshotRow }) {
  if (row.from_statement) return <Badge>из выписки</Badge>;
  if (row.note !== '') return <span class="account-note">{row.note}</span>;
  return <span class="account-dim">—</span>;
}

export function SnapshotsTable({ snapshots, currency, onEdit, onDelete }: SnapshotsTableProps) {
  const rows = useRovingList('grid');
  if (snapshots.length === 0) return <EmptyText>Введённых остатков нет: остаток считается по выпискам</EmptyText>;
  return (
    <table class="account-table">
      <thead>
        <tr>
          <th>На конец дня</th>
          <th class="account-table-figure">Введено</th>
          <th class="account-table-figure">По выпискам</th>
          <th>Заметка</th>
          <th><span class="sr-only">Действия</span></th>
        </tr>
      </thead>
      <tbody ref={rows}>
        {snapshots.map((row) => (
          <tr key={row.day}>
            <td class="account-table-day">{dotDate(row.day)}</td>
            <td class="account-table-figure"><span class="num">{money(row.amount, currency)}</span></td>
            <td class="account-table-figure"><ByStatements row={row} currency={currency} /></td>
            <td class="account-table-note"><Note row={row} /></td>
            <td class="account-table-actions">
              <Button variant="ghost" size="icon" icon="pencil" aria-label="Изменить остаток" title="Изменить остаток" onClick={() => onEdit(row)} />
              <ConfirmButton variant="ghost" size="icon" icon="trash" aria-label="Удалить остаток" title="Удалить остаток" onConfirm={() => onDelete(row)} />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
