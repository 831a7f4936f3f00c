import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import type { CategoryEntry, DirectoryParty, Edit } from '../client/records';
import { Badge } from '../components/badges';
import { ConfirmButton } from '../components/ConfirmButton';
import { Input, Select } from '../components/controls';
import { InlineEdit } from '../components/InlineEdit';
import { PanelRow } from '../components/list';
import { SidePanel } from '../components/SidePanel';
import { Hint } from '../components/tooltip';
import { CategorySelect } from '../card/CategorySelect';
import { AliasChips } from './AliasChips';
import { IncomingSelect } from './IncomingSelect';
import { payDaysEdit, payDaysText } from './pattern';
import { ofName, quoted } from './text';
import { CountOf } from '../format/Count';
import { nouns } from '../format/numbers';
import type { SendEdit } from './useDirectory';

type Run = (edit: Edit, detail?: string) => void;

export interface PartyPanelProps {
  party: DirectoryParty;
  categories: ReadonlyArray<CategoryEntry>;
  edit: SendEdit;
  run: Run;
  onClose: () => void;
}

export function PartyPanel({ party, categories, edit, run, onClose }: PartyPanelProps) {
  const { id, label, owner, untracked } = party;
  const badge = owner ? 'владелец' : untracked ? 'свой счёт без выписок' : 'сторона';
  let count: ComponentChildren = 'свои счета и переводы';
  if (!owner) count = party.operations > 0 ? <CountOf n={party.operations} noun={nouns.operation} /> : 'не встречалась';
  return (
    <SidePanel
      badge={<Badge>{badge}</Badge>}
      onClose={onClose}
      header={
        <div class="directory-panel-title">
          <InlineEdit value={label} label="Переименовать" onSave={(next) => edit({ op: 'update_party', id, label: next, incoming: party.incoming })}>
            <span class="sensitive">{label}</span>
          </InlineEdit>
        </div>
      }
    >
      <PanelRow label="Операций">{count}</PanelRow>
      <PanelRow label="Имена в выписках">
        <AliasChips
          aliases={party.aliases}
          onAdd={(pattern) => edit({ op: 'add_alias', party: id, contract: null, pattern })}
          onDelete={(alias) => run({ op: 'delete_alias', id: alias }, ofName(label))}
        />
      </PanelRow>
      {!owner && (
        <PanelRow label="Свой счёт">
          <UntrackedEditor party={party} run={run} />
        </PanelRow>
      )}
      {!owner && !untracked && (
        <>
          <PanelRow label="Категория">
            <CategorySelect
              categories={categories}
              value={party.category}
              emptyLabel="по метке стороны"
              label="Категория стороны"
              onChange={(category) => run({ op: 'set_party_category', party: id, category })}
            />
          </PanelRow>
          <PanelRow label="Входящие">
            <IncomingSelect value={party.incoming} onChange={(incoming) => run({ op: 'update_party', id, label, incoming })} />
          </PanelRow>
          <PanelRow label="Распределение">
            <PayoutEditor party={party} run={run} />
          </PanelRow>
        </>
      )}
      {!owner && (
        <div class="directory-panel-delete">
          <ConfirmButton
            size="sm"
            icon="trash"
            confirmText="Удалить сторону?"
            onConfirm={() => {
              run({ op: 'delete_party', id }, quoted(label));
              onClose();
            }}
          >
            {' Удалить сторону'}
          </ConfirmButton>
        </div>
      )}
    </SidePanel>
  );
}

// A text field that follows its stored value and reports its text when left (Enter leaves it).
function LeaveField({ stored, onLeave, ...rest }: {
  stored: string;
  onLeave: (text: string) => void;
  'aria-label': string;
  placeholder: string;
  class?: string;
  inputMode?: 'numeric' | 'text';
}) {
  const [text, setText] = useState(stored);
  useEffect(() => setText(stored), [stored]);
  return (
    <Input
      {...rest}
      value={text}
      onInput={(e) => setText(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          e.currentTarget.blur();
        }
      }}
      onBlur={() => onLeave(text)}
    />
  );
}

// A two-way choice: `captions` says no, then yes.
function YesNoSelect({ label, captions, value, onChange }: {
  label: string;
  captions: readonly [string, string];
  value: boolean;
  onChange: (value: boolean) => void;
}) {
  return (
    <Select aria-label={label} value={value ? 'yes' : 'no'} onChange={(e) => onChange(e.currentTarget.value === 'yes')}>
      <option value="no">{captions[0]}</option>
      <option value="yes">{captions[1]}</option>
    </Select>
  );
}

const payoutHint =
  'Источник выплат: его поступления распределяются по конвертам и статьям. Дни выплат группируют поступления в выплаты и дают дату следующей; пусто — выплата по факту поступления.';

function PayoutEditor({ party, run }: { party: DirectoryParty; run: Run }) {
  const shown = payDaysText(party.pay_days);
  const [days, setDays] = useState(shown);
  useEffect(() => setDays(shown), [shown]);
  return (
    <div class="directory-editor">
      <span class="directory-editor-line">
        <YesNoSelect
          label="Распределение"
          captions={['не распределять', 'распределять']}
          value={party.distribute}
          onChange={(distribute) => run({ op: 'set_source', party: party.id, distribute, days })}
        />
        <Hint title="Распределение" text={payoutHint} />
      </span>
      {party.distribute && (
        <LeaveField
          class="num"
          stored={shown}
          aria-label="Дни выплат"
          placeholder="обычные дни выплат: 5, 20"
          onLeave={(typed) => {
            setDays(typed);
            const sent = payDaysEdit(typed, party.pay_days);
            if (sent !== null) run({ op: 'set_source', party: party.id, distribute: true, days: sent });
          }}
        />
      )}
    </div>
  );
}

const untrackedText =
  'Ваш счёт, выписки которого вы не ведёте (вклад в другом банке, договор без выписок). Переводы на него и с него — свои: не трата и не доход; о второй стороне они не напоминают, в «Полноте данных» и на Обзоре — отдельной строкой. Агент видит только название.';

function UntrackedEditor({ party, run }: { party: DirectoryParty; run: Run }) {
  const [bank, setBank] = useState(party.bank);
  useEffect(() => setBank(party.bank), [party.bank]);
  const send = (untracked: boolean, text: string) =>
    run({ op: 'set_untracked', party: party.id, untracked, bank: text.trim(), drop_alias: null }, quoted(party.label));
  return (
    <div class="directory-editor">
      <span class="directory-editor-line">
        <YesNoSelect
          label="Свой счёт без выписок"
          captions={['нет — сторона', 'да — без выписок']}
          value={party.untracked}
          onChange={(untracked) => send(untracked, bank)}
        />
        <Hint title="Свой счёт без выписок" text={untrackedText} />
      </span>
      {party.untracked && (
        <LeaveField
          stored={party.bank}
          aria-label="Банк счёта"
          placeholder="банк, например ВТБ"
          onLeave={(text) => {
            setBank(text);
            if (text.trim() !== party.bank) send(true, text);
          }}
        />
      )}
    </div>
  );
}
