// «не сверено»: a statement stored with nothing to check it by. The mark says why; pressed,
// it asks for the balances from the bank's app and has the program check the statement.
import { createPortal } from 'preact/compat';
import { useState } from 'preact/hooks';
import { api } from '../client/api';
import type { StatementRow } from '../client/records';
import { Badge } from '../components/badges';
import { Input } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { DialogForm } from '../components/DialogForm';
import { Field } from '../components/Field';
import { Tooltip } from '../components/tooltip';
import { dotDate } from '../format/days';
import { typedMoney } from './mapping';

export const uncheckedWord = 'не сверено';

export const uncheckedHint =
  'В файле нет итогов и остатков, а остатки из приложения банка не введены: суммы выписки не с чем сверить. ' +
  'Откройте в приложении банка остатки на начало и конец её периода и введите их — Корвелин сверит операции до копейки.';

export function isUnchecked(s: StatementRow): boolean {
  return s.level === 'none';
}

export interface UncheckedMarkProps {
  statement: StatementRow;
  // The statement was checked: the books changed.
  onChecked: () => void;
}

// A statement's checked mark: «сверено» for one checked by anything, else the button.
export function StatementMark({ statement, onChecked }: UncheckedMarkProps) {
  if (!isUnchecked(statement)) return <Badge tone="good">сверено</Badge>;
  return <UncheckedMark statement={statement} onChecked={onChecked} />;
}

export function UncheckedMark({ statement, onChecked }: UncheckedMarkProps) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Tooltip title="Не сверено" text={uncheckedHint}>
        <button
          type="button"
          class="unchecked-mark badge tone-warning"
          aria-label={`${uncheckedWord}: ввести остатки`}
          onClick={() => setOpen(true)}
        >
          {uncheckedWord}
        </button>
      </Tooltip>
      {/* Out of the table: a list that walks its controls by the arrows would take the
          dialog's fields for its own. */}
      {open && createPortal(
        <StatementCheckDialog
          id={statement.id}
          statement={statement}
          onClose={() => setOpen(false)}
          onChecked={() => {
            setOpen(false);
            onChecked();
          }}
        />,
        document.body,
      )}
    </>
  );
}

function StatementCheckDialog({ id, statement, onClose, onChecked }: {
  id: number;
  statement: StatementRow;
  onClose: () => void;
  onChecked: () => void;
}) {
  const [opening, setOpening] = useState('');
  const [closing, setClosing] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const o = typedMoney(opening);
  const c = typedMoney(closing);
  const submit = async () => {
    if (o === null || c === null || busy) return;
    setBusy(true);
    setError(null);
    try {
      await api.statementCheck(id, { opening: o, closing: c });
      onChecked();
      return;
    } catch (e) {
      setError(e);
    }
    setBusy(false);
  };
  return (
    <Dialog
      open
      onOpenChange={(v) => !v && onClose()}
      title="Ввести остатки"
      description={`Выписка за ${dotDate(statement.from)} — ${dotDate(statement.to)}: остатки из приложения банка на начало первого дня и конец последнего.`}
    >
      <DialogForm onSubmit={() => void submit()} onCancel={onClose} submitText="Сверить" canSubmit={!busy && o !== null && c !== null} error={error}>
        <Field label="Остаток на начало периода">
          <Input class="num" inputMode="decimal" value={opening} placeholder="0,00" onInput={(e) => setOpening(e.currentTarget.value)} />
        </Field>
        <Field label="Остаток на конец периода">
          <Input class="num" inputMode="decimal" value={closing} placeholder="0,00" onInput={(e) => setClosing(e.currentTarget.value)} />
        </Field>
      </DialogForm>
    </Dialog>
  );
}
