// «Удалить выписку»: a statement of a bank file taken back, say one read under a wrong
// mapping. Its original waits in the inbox again, so the same file can be imported under
// another mapping; the notice's «Отменить» brings the statement back.
import { createPortal } from 'preact/compat';
import { useState } from 'preact/hooks';
import { api } from '../client/api';
import type { AccountRow, StatementRow } from '../client/records';
import { errorText } from '../client/errorText';
import { useLoad } from '../client/useLoad';
import { Button } from '../components/Button';
import { Dialog } from '../components/Dialog';
import { dotDate } from '../format/days';
import { counted, nouns } from '../format/numbers';
import { useNotice } from '../notice';

// Only a statement read from a bank file (its account's bank is «file») can be deleted.
export function deletable(account: AccountRow): boolean {
  return account.bank === 'file';
}

export function StatementDeleteButton({ statement, account, onDeleted }: {
  statement: StatementRow;
  account: AccountRow;
  // The statement was deleted or brought back: the books changed.
  onDeleted: () => void;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button variant="ghost" size="icon" icon="trash" aria-label="Удалить выписку" title="Удалить выписку" onClick={() => setOpen(true)} />
      {/* Out of the table: a list that walks its controls by the arrows would take the
          dialog's buttons for its own. */}
      {open && createPortal(
        <StatementDeleteDialog statement={statement} account={account} onClose={() => setOpen(false)} onDeleted={onDeleted} />,
        document.body,
      )}
    </>
  );
}

function StatementDeleteDialog({ statement, account, onClose, onDeleted }: {
  statement: StatementRow;
  account: AccountRow;
  onClose: () => void;
  onDeleted: () => void;
}) {
  const notify = useNotice();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  // The operations of the account over the statement's days, as the feed shows them.
  const ops = useLoad(() => api.operations({ start: statement.from, end: statement.to, account: account.id, limit: 1 }), [statement.id]);
  const period = `${dotDate(statement.from)} — ${dotDate(statement.to)}`;
  const count = ops.data ? counted(ops.data.total, nouns.operation) : null;
  const submit = async () => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      const deleted = await api.statementDelete(statement.id);
      onClose();
      onDeleted();
      notify({
        text: 'Выписка удалена',
        detail: `файл ${deleted.inbox} снова во входящих`,
        undo: () => api.statementRestore(statement.id),
      });
      return;
    } catch (e) {
      setError(e);
    }
    setBusy(false);
  };
  return (
    <Dialog open onOpenChange={(v) => !v && onClose()} title="Удалить выписку?" description={`${account.bank_name} · ${account.name}`}>
      <p class="statement-delete-text">
        <span class="sensitive">{`${account.name}, `}</span>
        <span class="num">{period}</span>
        {count !== null && <>{', '}<span class="num">{count}</span></>}
        {'. Операции выписки удалятся, а её файл вернётся во входящие: его можно загрузить снова с другой разметкой.'}
      </p>
      {error !== null && <p class="dialog-error" role="alert">{errorText(error)}</p>}
      <div class="dialog-actions">
        <Button variant="ghost" data-autofocus onClick={onClose}>Оставить</Button>
        <Button variant="danger" disabled={busy} onClick={() => void submit()}>Удалить</Button>
      </div>
    </Dialog>
  );
}
