// Entering or changing the balance of one day, as the bank's app shows it. The amount goes
// to the backend as typed; the backend reads and refuses it.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { AccountRow, Day, SnapshotRow } from '../client/records';
import { DialogForm } from '../components/DialogForm';
import { Input } from '../components/controls';
import { DayField } from '../components/DayField';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { Hint } from '../components/tooltip';
import { dotDate } from '../format/days';
import { currencySymbol } from '../format/names';
import { useNotice } from '../notice/NoticeProvider';
import { freshProgress, runSteps, saveSnapshot } from './snapshots';

export type SnapshotAccount = Pick<AccountRow, 'id' | 'name' | 'currency'>;

export interface SnapshotDialogProps {
  account: SnapshotAccount;
  today: Day;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSaved: () => void;
  // The balance being changed; none for a new one.
  initial?: SnapshotRow | null;
  // The day a new balance starts on; today when absent.
  day?: Day | null;
}

const whyText =
  'От него считаются остатки после каждой операции выписок. Нужен там, где в выписке банка остатка нет (Т-Банк, Freedom). Вводите как в приложении: покупки, которые банк ещё не провёл, там уже вычтены — Корвелин учитывает их по дню покупки и второй раз не вычтет. Лучше вводить, когда за день больше не будет операций.';

export function SnapshotDialog(props: SnapshotDialogProps) {
  const { account, open, onOpenChange, initial } = props;
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={`${initial ? 'Изменить остаток' : 'Остаток'} · ${account.name}`}
      description={
        <>
          Остаток из приложения банка на конец выбранного дня.{' '}
          <Hint title="Зачем вводить остаток" text={whyText} side="bottom" />
        </>
      }
    >
      <SnapshotForm {...props} />
    </Dialog>
  );
}

// Mounted per opening: the fields start afresh and the rows read by the first attempt are
// kept until the dialog closes.
function SnapshotForm({ account, today, onOpenChange, onSaved, initial = null, day: preset = null }: SnapshotDialogProps) {
  const [day, setDay] = useState(initial?.day ?? preset ?? today);
  const [amount, setAmount] = useState(initial ? initial.amount.replace('.', ',') : '');
  const [note, setNote] = useState(initial?.note ?? '');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const progress = useRef(freshProgress());
  const amountInput = useRef<HTMLInputElement>(null);
  const notify = useNotice();

  // After the dialog has put the focus on its first field.
  useEffect(() => amountInput.current?.focus(), []);

  const canSave = !busy && amount.trim() !== '' && day !== '';

  const submit = async () => {
    if (!canSave) return;
    setBusy(true);
    setError(null);
    const entry = { day, amount, note };
    const outcome = await saveSnapshot(progress.current, account.id, entry, initial);
    setBusy(false);
    if (outcome.undo === null) {
      setError(outcome.error);
      if (outcome.wrote) onSaved();
      return;
    }
    const undo = outcome.undo;
    notify({
      text: initial ? 'Остаток изменён' : 'Остаток записан',
      detail: `${account.name} на ${dotDate(day)}`,
      undo: () => runSteps(account.id, undo),
    });
    setAmount('');
    setNote('');
    onOpenChange(false);
    onSaved();
  };

  return (
    <DialogForm
      onSubmit={() => void submit()}
      onCancel={() => onOpenChange(false)}
      submitText="Сохранить"
      canSubmit={canSave}
      error={error}
      cancelVariant="ghost"
    >
      <div class="snapshot-fields">
        <Field label="На конец дня">
          <DayField mode="form" value={day} max={today} onDay={(d) => setDay(d ?? '')} />
        </Field>
        <Field label={`Сумма, ${currencySymbol(account.currency)}`}>
          <Input
            inputRef={amountInput}
            class="num"
            inputMode="decimal"
            placeholder="12 345,67"
            value={amount}
            onInput={(e) => setAmount(e.currentTarget.value)}
          />
        </Field>
      </div>
      <Field label="Заметка">
        <Input value={note} placeholder="например, по приложению банка" onInput={(e) => setNote(e.currentTarget.value)} />
      </Field>
    </DialogForm>
  );
}
