// The details of one operation in the side panel, with its category.
import { useBooks } from '../client';
import type { OpRow } from '../client/records';
import { Badge } from '../components/badges';
import { LinkButton } from '../components/Button';
import { PanelRow } from '../components/list';
import { SidePanel } from '../components/SidePanel';
import { Tooltip } from '../components/tooltip';
import { cx } from '../components/cx';
import { dayMonth, dotDate } from '../format/days';
import { approxRub, money } from '../format/money';
import { Money } from '../format/MoneyAmount';
import { NumbersInText } from '../format/NumbersInText';
import { groupHints, groupLabel, isNeutral } from '../oprows/kinds';
import { amountTone } from '../oprows/OperationRow';
import { opTitle } from '../oprows/text';
import { CategoryChoice } from './CategoryChoice';
import { NamingSlot } from './NamingSlot';

// The groups whose operations have a category to choose.
const withCategory: ReadonlySet<string> = new Set(['поступление', 'трата', 'вне итогов', 'без пары']);

export interface OperationCardProps {
  op: OpRow;
  today: string;
  onClose: () => void;
  onAccount: (account: string) => void;
}

function Badges({ op }: { op: OpRow }) {
  const caption = groupLabel(op.group);
  const badge = <Badge tone={op.group === 'без пары' ? 'warning' : 'neutral'}>{caption}</Badge>;
  const hint = isNeutral(op.group) && Object.hasOwn(groupHints, op.group) ? groupHints[op.group] : undefined;
  return (
    <span class="op-card-badges">
      {hint === undefined ? badge : <Tooltip title={caption} text={hint}>{badge}</Tooltip>}
      {op.mark === 'refund' && <Badge tone="warning">Возврат</Badge>}
      {op.mark === 'cancel' && <Badge tone="neutral">Отменена</Badge>}
    </span>
  );
}

function Header({ op }: { op: OpRow }) {
  const rub = op.currency !== 'RUB' && op.amount_rub !== null && !isNeutral(op.group);
  return (
    <div class="op-card-header">
      <div class="op-card-title sensitive">{opTitle(op, false)}</div>
      <div class="op-card-amount">
        <Money amount={op.amount} currency={op.currency} sign class={amountTone(op)} />
      </div>
      {rub && <div class="op-card-rub"><span class="num">{approxRub(op.amount_rub)}</span> по курсу ЦБ на день операции</div>}
    </div>
  );
}

export function OperationCard({ op, today, onClose, onAccount }: OperationCardProps) {
  const { changed } = useBooks();
  const other = op.counterpart;
  const named = () => {
    changed();
    onClose();
  };
  return (
    <SidePanel badge={<Badges op={op} />} onClose={onClose} header={<Header op={op} />}>
      <PanelRow label="Дата">{`${dayMonth(op.date, today)}${op.time ? `, ${op.time.slice(0, 5)}` : ''}`}</PanelRow>
      {op.day !== op.date && <PanelRow label="Проведена">{dotDate(op.day)}</PanelRow>}
      <PanelRow label="Счёт">
        <LinkButton class="sensitive" onClick={() => onAccount(op.account)}>{op.account_name}</LinkButton>
      </PanelRow>
      {other && (
        <PanelRow label="Вторая сторона">
          <LinkButton class="sensitive" onClick={() => onAccount(other.account)}>{other.account_name}</LinkButton>{' '}
          <span class="num">{money(other.amount, other.currency, { sign: true })}</span>
        </PanelRow>
      )}
      {!other && op.fx_unpaired && <PanelRow label="Вторая сторона">второй валюты нет в выписках</PanelRow>}
      {op.op_amount !== null && op.op_currency !== null && op.op_currency !== op.currency && (
        <PanelRow label="Сумма операции"><span class="num">{money(op.op_amount, op.op_currency)}</span></PanelRow>
      )}
      {withCategory.has(op.group) && (
        <PanelRow label="Категория"><CategoryChoice key={op.id} op={op} /></PanelRow>
      )}
      {op.party !== '' && <PanelRow label="Сторона"><span class="sensitive">{op.party}</span></PanelRow>}
      {op.party === '' && op.party_unnamed && !isNeutral(op.group) && <NamingSlot op={op} place="party" onNamed={named} />}
      {op.card !== '' && <PanelRow label="Карта"><span class="sensitive">{op.card}</span></PanelRow>}
      <PanelRow label="Текст выписки">
        <span class={cx('op-card-description', 'sensitive')}><NumbersInText text={op.description} /></span>
      </PanelRow>
      {op.kind !== '' && <PanelRow label="Тип у банка">{op.kind_caption}</PanelRow>}
      {!isNeutral(op.group) && <NamingSlot op={op} place="action" onNamed={named} />}
    </SidePanel>
  );
}
