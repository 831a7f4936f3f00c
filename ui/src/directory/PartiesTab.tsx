import { useState } from 'preact/hooks';
import type { CategoryEntry, DirectoryParty } from '../client/records';
import { Badge } from '../components/badges';
import { Input } from '../components/controls';
import { cx } from '../components/cx';
import { titleWhenCut } from '../components/cutText';
import { Hint, Tooltip } from '../components/tooltip';
import { groupedCount } from '../format/numbers';
import { AddForm } from './AddForm';
import { IncomingSelect, type Incoming } from './IncomingSelect';
import { describePattern } from './pattern';
import type { SendEdit } from './useDirectory';
import { Roving } from '../components/rovingList';

export const partyRowId = (id: number) => `party-${id}`;

export const untrackedHint = 'Переводы на него и с него — свои (не трата и не доход), о второй стороне не напоминают.';
export const refundHint = 'Входящие от стороны уменьшают траты на неё, а не считаются доходом.';
export const distributeHint = 'Источник выплат: его поступления распределяются по конвертам и статьям.';

export interface PartiesTabProps {
  parties: ReadonlyArray<DirectoryParty>;
  categories: ReadonlyArray<CategoryEntry>;
  selected: number | null;
  onSelect: (id: number) => void;
  edit: SendEdit;
}

export function PartiesTab({ parties, categories, selected, onSelect, edit }: PartiesTabProps) {
  return (
    <div class="directory-tab">
      <PartyForm edit={edit} />
      <Roving shape="grid" class="directory-list">
        {parties.map((p) => (
          <PartyRow
            key={p.id}
            party={p}
            category={categories.find((c) => c.id === p.category)?.name}
            selected={p.id === selected}
            onSelect={() => onSelect(p.id)}
          />
        ))}
      </Roving>
    </div>
  );
}

function PartyForm({ edit }: { edit: SendEdit }) {
  const [label, setLabel] = useState('');
  const [incoming, setIncoming] = useState<Incoming>('income');
  const trimmed = label.trim();
  return (
    <AddForm
      ready={trimmed !== ''}
      onAdd={() => edit({ op: 'add_party', label: trimmed, incoming })}
      onAdded={() => {
        setLabel('');
        setIncoming('income');
      }}
      hint={
        <Hint
          title="Стороны и их имена в выписках"
          text="Имя в выписках — текст, как его пишет банк; phone:79… — телефон в любой записи; re: — шаблон (регулярное выражение). Агент видит вместо найденного метку стороны. Щелчок по строке — имена в выписках, категория, входящие и распределение стороны."
        />
      }
    >
      <Input
        class="directory-form-name"
        aria-label="Новая сторона"
        placeholder="Новая сторона: метка, например «Мама»"
        value={label}
        onInput={(e) => setLabel(e.currentTarget.value)}
      />
      <IncomingSelect long value={incoming} onChange={setIncoming} />
    </AddForm>
  );
}

// The badge "распределять · 5, 20" of a payout source.
export function distributeText(payDays: string): string {
  const days = payDays.split(',').map((d) => d.trim()).filter((d) => d !== '');
  return days.length > 0 ? `распределять · ${days.join(', ')}` : 'распределять';
}

function PartyRow({ party, category, selected, onSelect }: {
  party: DirectoryParty;
  category: string | undefined;
  selected: boolean;
  onSelect: () => void;
}) {
  const words = party.aliases.map((a) => describePattern(a.pattern).text).join(' · ');
  return (
    <div class={cx('directory-party', selected && 'directory-party-selected')} data-list-row onClick={onSelect}>
      <div class="directory-party-main">
        <div class="directory-party-head">
          <button type="button" class="directory-party-label sensitive" data-row-id={partyRowId(party.id)}>
            {party.label}
          </button>
          {party.owner ? (
            <Badge>владелец</Badge>
          ) : (
            <span class="directory-dim num">{party.operations > 0 ? groupedCount(party.operations) : '—'}</span>
          )}
        </div>
        <div class={cx('directory-party-aliases', 'directory-dim', words !== '' && 'sensitive')} onMouseEnter={titleWhenCut}>
          {words === '' ? 'имён в выписках нет' : words}
        </div>
      </div>
      <div class="directory-party-badges">
        {party.untracked && (
          <Tooltip title="Свой счёт без выписок" text={untrackedHint}>
            <Badge tone="accent">{party.bank === '' ? 'свой счёт' : `свой счёт · ${party.bank}`}</Badge>
          </Tooltip>
        )}
        {category !== undefined && <Badge>{category}</Badge>}
        {party.incoming === 'refund' && (
          <Tooltip title="Возврат" text={refundHint}>
            <Badge tone="warning">возврат</Badge>
          </Tooltip>
        )}
        {party.distribute && (
          <Tooltip title="Распределять" text={distributeHint}>
            <Badge tone="good">{distributeText(party.pay_days)}</Badge>
          </Tooltip>
        )}
      </div>
    </div>
  );
}
