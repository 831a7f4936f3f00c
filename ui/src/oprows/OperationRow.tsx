// One operation in a list: what kind it is, who, when, and how much.
import { IconBadge } from '../components/badges';
import { Icon } from '../components/icons';
import { ListRow } from '../components/list';
import { cx } from '../components/cx';
import type { OpRow } from '../client/records';
import { Money } from '../format/MoneyAmount';
import { opKind } from './kinds';
import { opNote, opSubtitle, opTitle } from './text';

export interface OperationRowProps {
  op: OpRow;
  selected: boolean;
  onSelect: (op: OpRow) => void;
  inAccount: boolean;
}

const valueTone = { salary: 'op-good', income: 'op-good', own: 'op-own', cancel: 'op-cancelled' } as const;

// The colour class of an operation's amount, wherever it is shown.
export function amountTone(op: OpRow): string | undefined {
  return (valueTone as Readonly<Record<string, string>>)[opKind(op).kind];
}

function Subtitle({ op, inAccount }: { op: OpRow; inAccount: boolean }) {
  const s = opSubtitle(op, inAccount);
  const parts = [
    <span key="category" class="op-category sensitive">{s.category}</span>,
    s.time !== null && <span key="time" class="num">{s.time}</span>,
    s.booked !== null && <span key="booked">{s.booked}</span>,
    s.account !== null && (
      <span key="account" class="op-account" title={`Счёт: ${s.account}`}>
        <Icon name="wallet" size={12} role="img" aria-hidden={false} aria-label="счёт" />
        <span class="sensitive">{s.account}</span>
      </span>
    ),
  ].filter(Boolean);
  return <>{parts.flatMap((p, i) => (i === 0 ? [p] : [' · ', p]))}</>;
}

export function OperationRow({ op, selected, onSelect, inAccount }: OperationRowProps) {
  const kind = opKind(op);
  const note = opNote(op);
  const tone = amountTone(op);
  return (
    <ListRow
      rowId={String(op.id)}
      selected={selected}
      onClick={() => onSelect(op)}
      icon={
        <IconBadge tone={kind.tone} label={kind.caption}>
          <Icon name={kind.icon} />
        </IconBadge>
      }
      title={<span class={cx('sensitive', kind.kind === 'cancel' && 'op-dimmed')}>{opTitle(op, inAccount)}</span>}
      subtitle={<Subtitle op={op} inAccount={inAccount} />}
      value={<Money amount={op.amount} currency={op.currency} sign class={tone} />}
      note={note ?? undefined}
    />
  );
}
