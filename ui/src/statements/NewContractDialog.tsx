// A statement whose contract the directory lacks: continue an account of its bank with it,
// or make a new account, and load the waiting file.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api } from '../client/api';
import { errorText } from '../client/errorText';
import type { FileImportChoice } from '../client/fileRecords';
import type { AccountRow, ImportReply, UnknownContract } from '../client/records';
import { Button } from '../components/Button';
import { Input, Select } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { SegmentedControl } from '../components/SegmentedControl';
import { Tooltip } from '../components/tooltip';
import { dotDate } from '../format/days';

type Candidate = Pick<AccountRow, 'id' | 'name' | 'bank' | 'currency' | 'archived' | 'data_to'>;

// The accounts of the contract's bank, archived ones too: its currency first, then the
// latest data first.
export function continuationCandidates<A extends Candidate>(unknown: UnknownContract, accounts: ReadonlyArray<A>): A[] {
  const rank = (a: A) => (a.currency === unknown.currency ? 0 : 1);
  return accounts
    .filter((a) => a.bank === unknown.bank)
    .sort((a, b) => rank(a) - rank(b) || (a.data_to < b.data_to ? 1 : a.data_to > b.data_to ? -1 : 0));
}

type Mode = 'continue' | 'new';

const modes = [
  {
    value: 'continue' as const, label: 'Продолжение счёта',
    hint: 'Банк завёл новый договор вместо прежнего (например, накопительный вместо закрытого): история счёта продолжится.',
  },
  { value: 'new' as const, label: 'Новый счёт', hint: 'Отдельный счёт со своим названием.' },
];

export interface NewContractDialogProps {
  reply: ImportReply;
  // The mapping and balances the file was sent with: the waiting file is read by them again.
  choice?: FileImportChoice;
  accounts: ReadonlyArray<AccountRow>;
  // The file was loaded into an account.
  onAdopted: (reply: ImportReply) => void;
  onClose: () => void;
}

export function NewContractDialog({ reply, choice = {}, accounts, onAdopted, onClose }: NewContractDialogProps) {
  const unknown = reply.unknown!;
  const candidates = continuationCandidates(unknown, accounts);
  const [mode, setMode] = useState<Mode>(candidates.length > 0 ? 'continue' : 'new');
  const [chosen, setChosen] = useState<string>(candidates[0]?.id ?? '');
  const [name, setName] = useState('');
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const nameInput = useRef<HTMLInputElement>(null);
  const switched = useRef(false);

  useEffect(() => {
    // The dialog focuses its first field itself; a switch to a new account moves it here.
    if (mode === 'new' && switched.current) nameInput.current?.focus();
  }, [mode]);

  const continuing = mode === 'continue' && candidates.length > 0;
  const account = continuing ? candidates.find((c) => c.id === chosen) ?? candidates[0] : undefined;
  const ready = !sending && (continuing ? account !== undefined : name.trim() !== '');

  const submit = async (e: Event) => {
    e.preventDefault();
    if (!ready) return;
    setSending(true);
    setError(null);
    try {
      const answer = await api.adoptPdf(reply.inbox!, continuing ? account!.id : null, continuing ? '' : name.trim(), choice);
      if (answer.ok) {
        onAdopted(answer);
        return;
      }
      setError(answer.message);
    } catch (err) {
      setError(errorText(err));
    }
    setSending(false);
  };

  const description =
    `${unknown.bank_name}, ${unknown.kind} …${unknown.tail}, ${unknown.currency}, ` +
    `${dotDate(unknown.period_from)}–${dotDate(unknown.period_to)}. Такого договора нет в справочнике.`;

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()} title="Новый договор" description={description}>
      <form class="contract-form" onSubmit={submit}>
        {candidates.length > 0 && (
          <SegmentedControl
            label="Продолжение или новый счёт"
            value={mode}
            choices={modes}
            onChange={(m) => {
              switched.current = true;
              setMode(m);
            }}
          />
        )}
        {continuing ? (
          <div class="contract-choice">
            <Field label="Счёт">
              <Select class="sensitive" value={account?.id ?? ''} onChange={(e) => setChosen(e.currentTarget.value)}>
                {candidates.map((c) => (
                  <option key={c.id} value={c.id}>{`${c.name} · ${c.currency}${c.archived ? ' · в архиве' : ''}`}</option>
                ))}
              </Select>
            </Field>
            <p class="contract-note">Договор станет ещё одним номером этого счёта; счёт из архива вернётся.</p>
          </div>
        ) : (
          <Field label="Название счёта">
            <Input
              inputRef={nameInput}
              value={name}
              placeholder="например, Накопительный"
              onInput={(e) => setName(e.currentTarget.value)}
            />
          </Field>
        )}
        {error !== null && <p class="contract-error" role="alert">{error}</p>}
        <div class="contract-actions">
          <Tooltip
            title="Не заводить счёт"
            text="Счёт не появится в Корвелине, файл выписки останется во входящих. Завести счёт можно позже."
          >
            <Button variant="ghost" onClick={onClose}>Не заводить счёт</Button>
          </Tooltip>
          <Button type="submit" variant="primary" disabled={!ready}>Завести и загрузить</Button>
        </div>
      </form>
    </Dialog>
  );
}
