// The two editing dialogs of the budget settings. A refusal stays in the dialog.
import { useState } from 'preact/hooks';
import { api } from '../client/api';
import type { BudgetAccountRow, BudgetEdit, BudgetItemRow } from '../client/records';
import { DialogForm } from '../components/DialogForm';
import { Input, Select } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { currencySymbol } from '../format/names';
import { accountEdit, showsAmount, type AccountForm, type Mode, type Role } from './budgetEdits';
import { modeLabels, roleExplanation, roleLabels, ruleExplanation } from './labels';
import { amountField, sentAmount } from './plan';
import { ScheduleField } from './ScheduleField';

const roles: Role[] = ['income', 'savings', 'expense', 'none'];
const modes: Mode[] = ['limit', 'fixed', 'on_demand'];

// Sends one edit; on success runs `onSaved` and closes, else keeps the refusal.
function useBudgetEdit(onSaved: () => void, close: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const send = async (edit: BudgetEdit) => {
    setBusy(true);
    setError(null);
    try {
      await api.editBudget(edit);
    } catch (e) {
      setBusy(false);
      setError(e);
      return;
    }
    setBusy(false);
    close();
    onSaved();
  };
  return { busy, error, send };
}

export interface BudgetAccountDialogProps {
  row: BudgetAccountRow | null;
  onClose: () => void;
  onSaved: () => void;
}

export function BudgetAccountDialog({ row, onClose, onSaved }: BudgetAccountDialogProps) {
  return (
    <Dialog
      open={row !== null}
      onOpenChange={(open) => !open && onClose()}
      title={`Распределение · ${row?.name ?? ''}`}
      description="Действует с сегодняшнего дня; прошлые выплаты считаются по прежним параметрам."
    >
      {row !== null && <AccountFormBody row={row} onClose={onClose} onSaved={onSaved} />}
    </Dialog>
  );
}

function amountLabel(form: AccountForm, currency: string): string {
  const what = form.role === 'income' ? 'Буфер — остаётся на счёте' : form.mode === 'limit' ? 'Лимит' : 'Сумма';
  return `${what}, ${currencySymbol(currency || 'RUB')}`;
}

function AccountFormBody({ row, onClose, onSaved }: { row: BudgetAccountRow; onClose: () => void; onSaved: () => void }) {
  const [form, setForm] = useState<AccountForm>(() => ({
    role: row.role,
    mode: (row.mode as Mode | null) ?? 'limit',
    amount: amountField(row.amount),
    schedule: row.payouts,
  }));
  const edit = useBudgetEdit(onSaved, onClose);
  const set = (change: Partial<AccountForm>) => setForm((f) => ({ ...f, ...change }));
  return (
    <DialogForm
      onSubmit={() => void edit.send(accountEdit(row.account, { ...form, amount: sentAmount(form.amount, row.amount) }))}
      onCancel={onClose}
      submitText="Сохранить"
      canSubmit={!edit.busy}
      error={edit.error}
      cancelVariant="ghost"
    >
      <Field label="Роль" hint={roleExplanation}>
        <Select value={form.role} onChange={(e) => set({ role: e.currentTarget.value as Role })}>
          {roles.map((r) => <option key={r} value={r}>{roleLabels[r]}</option>)}
        </Select>
      </Field>
      {form.role === 'expense' && (
        <div class="budget-fields">
          <Field label="Пополнение" hint={ruleExplanation}>
            <Select value={form.mode} onChange={(e) => set({ mode: e.currentTarget.value as Mode })}>
              {modes.map((m) => <option key={m} value={m}>{modeLabels[m]}</option>)}
            </Select>
          </Field>
          <ScheduleField value={form.schedule} onChange={(schedule) => set({ schedule })} disabled={form.mode === 'on_demand'} />
        </div>
      )}
      {showsAmount(form) && (
        <Field label={amountLabel(form, row.currency)}>
          <Input
            class="num"
            inputMode="decimal"
            placeholder="20 000"
            value={form.amount}
            onInput={(e) => set({ amount: e.currentTarget.value })}
          />
        </Field>
      )}
    </DialogForm>
  );
}

// A new item, or an existing one by its row.
export type ItemSubject = { item: BudgetItemRow | null };

export interface BudgetItemDialogProps {
  subject: ItemSubject | null;
  accounts: readonly BudgetAccountRow[];
  onClose: () => void;
  onSaved: () => void;
}

export function BudgetItemDialog({ subject, accounts, onClose, onSaved }: BudgetItemDialogProps) {
  return (
    <Dialog
      open={subject !== null}
      onOpenChange={(open) => !open && onClose()}
      title={subject?.item ? 'Обязательная статья' : 'Новая статья'}
      description="Действует с сегодняшнего дня."
    >
      {subject !== null && <ItemFormBody item={subject.item} accounts={accounts} onClose={onClose} onSaved={onSaved} />}
    </Dialog>
  );
}

function ItemFormBody({ item, accounts, onClose, onSaved }: {
  item: BudgetItemRow | null;
  accounts: readonly BudgetAccountRow[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const [name, setName] = useState(item?.name ?? '');
  const [amount, setAmount] = useState(item ? amountField(item.amount) : '');
  const [payout, setPayout] = useState(item?.payout ?? 'all');
  const [account, setAccount] = useState(item?.account ?? '');
  const edit = useBudgetEdit(onSaved, onClose);
  const rouble = accounts.filter((a) => a.currency === 'RUB');
  return (
    <DialogForm
      onSubmit={() => void edit.send({ kind: 'item', name, amount: sentAmount(amount, item?.amount ?? null), payout, account: account === '' ? null : account })}
      onCancel={onClose}
      submitText="Сохранить"
      canSubmit={!edit.busy}
      error={edit.error}
      cancelVariant="ghost"
    >
      <Field label="Название">
        <Input value={name} placeholder="Ипотека" disabled={item !== null} onInput={(e) => setName(e.currentTarget.value)} />
      </Field>
      <div class="budget-fields">
        <Field label="Сумма, ₽">
          <Input class="num" inputMode="decimal" placeholder="26 562" value={amount} onInput={(e) => setAmount(e.currentTarget.value)} />
        </Field>
        <ScheduleField value={payout} onChange={setPayout} />
      </div>
      <Field label="Куда уходят деньги">
        <Select value={account} onChange={(e) => setAccount(e.currentTarget.value)}>
          <option value="">— не указан —</option>
          {rouble.map((a) => <option key={a.account} value={a.account}>{a.name}</option>)}
        </Select>
      </Field>
    </DialogForm>
  );
}
