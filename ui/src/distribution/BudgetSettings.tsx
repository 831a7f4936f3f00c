// The budget's parameters: where payouts come from, the accounts' roles and rules, and the
// mandatory items. Every edit holds from today; earlier payouts keep their parameters.
import { useState } from 'preact/hooks';
import { api } from '../client/api';
import { errorText } from '../client/errorText';
import type { BudgetAccountRow, BudgetItemRow, Distribution, PayoutSource } from '../client/records';
import { Button } from '../components/Button';
import { ConfirmButton } from '../components/ConfirmButton';
import { Card, CardHeader } from '../components/layout';
import { Hint, Tooltip } from '../components/tooltip';
import { dotDate } from '../format/days';
import { useNavigation } from '../navigation/navigation';
import { BudgetAccountDialog, BudgetItemDialog, type ItemSubject } from './BudgetDialogs';
import {
  modeLabels, ROLE_ORDER, roleExplanation, roleLabels, ruleExplanation, scheduleExplanation, scheduleText, sourceDaysText,
} from './labels';
import { Money } from '../format/MoneyAmount';
import { useRovingList } from '../components/rovingList';

const sourcesHint =
  'Сторона справочника с признаком «распределять»: её поступления распределяются. Дни выплат группируют поступления в выплаты и дают дату следующей; задаются в Справочнике у стороны.';
const accountsHint =
  'Рублёвые счета с ролью. Доходный — сюда приходит выплата и отсюда распределяется; накопительный — получает остаток; расходный — пополняется при распределении. Валютные счета роли не имеют. Правка действует с сегодняшнего дня.';
const itemsHint = 'Платёж по договору (ипотека) или лимит покупки валюты: сумма по графику уходит из выплаты на указанный счёт.';
const sinceTip = 'С какого дня действуют эти параметры; прошлые выплаты считаются по прежним.';

export interface BudgetSettingsProps {
  data: Distribution;
  onSaved: () => void;
}

export function BudgetSettings({ data, onSaved }: BudgetSettingsProps) {
  const [accountRow, setAccountRow] = useState<BudgetAccountRow | null>(null);
  const [itemSubject, setItemSubject] = useState<ItemSubject | null>(null);
  // The last failed removal, until the next edit succeeds.
  const [removeError, setRemoveError] = useState<unknown>(null);
  const saved = () => {
    setRemoveError(null);
    onSaved();
  };
  const remove = async (name: string) => {
    try {
      await api.editBudget({ kind: 'remove_item', name });
    } catch (e) {
      setRemoveError(e);
      return;
    }
    saved();
  };
  return (
    <div class="budget">
      <SourcesCard sources={data.sources} />
      <AccountsCard accounts={data.accounts} onEdit={setAccountRow} />
      <ItemsCard
        items={data.items}
        accounts={data.accounts}
        onNew={() => setItemSubject({ item: null })}
        onEdit={(item) => setItemSubject({ item })}
        onRemove={(name) => void remove(name)}
        error={removeError}
      />
      <BudgetAccountDialog row={accountRow} onClose={() => setAccountRow(null)} onSaved={saved} />
      <BudgetItemDialog subject={itemSubject} accounts={data.accounts} onClose={() => setItemSubject(null)} onSaved={saved} />
    </div>
  );
}

export function SourcesCard({ sources }: { sources: readonly PayoutSource[] }) {
  const { navigate } = useNavigation();
  return (
    <Card class="budget-sources">
      <CardHeader title={<>Источник и дни выплат <Hint title="Источник выплат" text={sourcesHint} /></>} />
      <div class="dist-body">
        {sources.length === 0 ? (
          <p class="budget-line">
            <span class="dist-grey">Источник не задан — выплаты не распознаются.</span>{' '}
            <Button variant="ghost" size="sm" onClick={() => navigate({ page: 'directory' })}>задать в Справочнике</Button>
          </p>
        ) : (
          sources.map((s) => (
            <p key={s.party} class="budget-line">
              <span class="sensitive">{s.label}</span>
              {` · ${sourceDaysText(s.days)} · `}
              <Button variant="ghost" size="sm" onClick={() => navigate({ page: 'directory', party: String(s.party) })}>изменить</Button>
            </p>
          ))
        )}
      </div>
    </Card>
  );
}

function byRole(accounts: readonly BudgetAccountRow[]): BudgetAccountRow[] {
  // The sort is stable: one role keeps the command's order.
  return [...accounts].sort((a, b) => ROLE_ORDER[a.role] - ROLE_ORDER[b.role]);
}

const tipped = (word: string, text: string) => <Tooltip title={word} text={text}>{word}</Tooltip>;

function ruleCell(row: BudgetAccountRow): string {
  if (row.role === 'income') return 'буфер';
  return row.mode === null ? '' : modeLabels[row.mode] ?? row.mode;
}

function AccountsCard({ accounts, onEdit }: { accounts: readonly BudgetAccountRow[]; onEdit: (row: BudgetAccountRow) => void }) {
  const rows = useRovingList('grid');
  return (
    <Card class="budget-accounts">
      <CardHeader title={<>Счета <Hint title="Кто участвует в распределении" text={accountsHint} /></>} />
      <div class="dist-body">
        <table class="dist-table">
          <thead>
            <tr>
              <th>Счёт</th>
              <th>{tipped('Роль', roleExplanation)}</th>
              <th>{tipped('Пополнение', ruleExplanation)}</th>
              <th class="end">Сумма</th>
              <th>{tipped('Когда', scheduleExplanation)}</th>
              <th>{tipped('С', sinceTip)}</th>
              <th class="budget-edit-column" />
            </tr>
          </thead>
          <tbody ref={rows}>
            {byRole(accounts).map((row) => (
              <tr key={row.account} class={row.role === 'none' ? 'dist-row budget-row-none' : 'dist-row'}>
                <td>{row.name}</td>
                <td>{roleLabels[row.role]}</td>
                <td>{ruleCell(row)}</td>
                <td class="end">{row.amount === null ? null : <Money amount={row.amount} currency={row.currency} whole />}</td>
                <td>{row.role === 'expense' && row.mode !== 'on_demand' ? scheduleText(row.payouts) : null}</td>
                <td>{row.since === null ? null : dotDate(row.since)}</td>
                <td class="budget-edit-column">
                  {row.currency === 'RUB' && (
                    <Button
                      variant="ghost"
                      size="icon"
                      icon="pencil"
                      aria-label={`Изменить ${row.name}`}
                      title={`Изменить ${row.name}`}
                      onClick={() => onEdit(row)}
                    />
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </Card>
  );
}

function ItemsCard({ items, accounts, onNew, onEdit, onRemove, error }: {
  items: readonly BudgetItemRow[];
  accounts: readonly BudgetAccountRow[];
  onNew: () => void;
  onEdit: (item: BudgetItemRow) => void;
  onRemove: (name: string) => void;
  error: unknown;
}) {
  const rows = useRovingList('grid');
  return (
    <Card class="budget-items">
      <CardHeader
        title={<>Обязательные статьи <Hint title="Обязательная статья" text={itemsHint} /></>}
        right={<Button variant="ghost" size="sm" icon="plus" onClick={onNew}> Статья</Button>}
      />
      <div class="dist-body">
        {items.length === 0 ? (
          <p class="dist-grey budget-none">Статей нет</p>
        ) : (
          <table class="dist-table">
            <tbody ref={rows}>
              {items.map((item) => (
                <tr key={item.name} class="dist-row">
                  <td>{item.name}</td>
                  <td class="end"><Money amount={item.amount} whole /></td>
                  <td>{scheduleText(item.payout)}</td>
                  <td>{`→ ${accounts.find((a) => a.account === item.account)?.name ?? '—'}`}</td>
                  <td>{dotDate(item.since)}</td>
                  <td class="budget-edit-column">
                    <span class="budget-item-actions">
                      <Button
                        variant="ghost"
                        size="icon"
                        icon="pencil"
                        aria-label={`Изменить ${item.name}`}
                        title={`Изменить ${item.name}`}
                        onClick={() => onEdit(item)}
                      />
                      <ConfirmButton variant="ghost" size="sm" confirmText="Снять?" onConfirm={() => onRemove(item.name)}>
                        Снять
                      </ConfirmButton>
                    </span>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {error !== null && <p class="budget-error" role="alert">{errorText(error)}</p>}
      </div>
    </Card>
  );
}
