// Operations stacked in day sections, each with its day's sum or the closing balance.
import { memo } from 'preact/compat';
import { useCallback, useRef } from 'preact/hooks';
import { EmptyText } from '../components/layout';
import { ListSection } from '../components/list';
import { useRovingList } from '../components/rovingList';
import type { OpRow, OpsDay } from '../client/records';
import { dayHeading } from '../format/days';
import { approxRub, money } from '../format/money';
import { groupedCount } from '../format/numbers';
import { daySum, groupByDay, type DayGroup } from './days';
import { OperationRow, type OperationRowProps } from './OperationRow';

export interface DayOpListProps {
  ops: ReadonlyArray<OpRow>;
  today: string;
  selected?: number | null;
  onSelect: (op: OpRow) => void;
  // Balance at the end of each day, for one account's list; null where it is unknown.
  balances?: Readonly<Record<string, string | null>>;
  // The answer's days, each over all of its operations: a list cut short still heads its
  // last day with the whole day's sum.
  days?: ReadonlyArray<OpsDay>;
  emptyText?: string;
}

function sameOp(a: OpRow, b: OpRow): boolean {
  if (a === b) return true;
  for (const key of Object.keys(a) as Array<keyof OpRow>) {
    if (key === 'counterpart') continue;
    if (a[key] !== b[key]) return false;
  }
  const x = a.counterpart;
  const y = b.counterpart;
  if (x === null || y === null) return x === y;
  return x.account === y.account && x.account_name === y.account_name && x.amount === y.amount && x.currency === y.currency;
}

// A reload hands in fresh objects: a row draws again only when what it shows changed.
const Row = memo(OperationRow, (prev: OperationRowProps, next: OperationRowProps) =>
  prev.selected === next.selected && prev.inAccount === next.inAccount && prev.onSelect === next.onSelect &&
  sameOp(prev.op, next.op));

export function dayFigure(group: DayGroup, balances: DayOpListProps['balances'], day?: OpsDay): string | undefined {
  if (balances) {
    const balance = balances[group.date];
    return balance === null || balance === undefined ? undefined : `остаток ${money(balance, group.ops[0]!.currency)}`;
  }
  const sum = day ? { rub: day.sum_rub, approx: day.approx } : daySum(group.ops);
  if (/^-?0\.00$/.test(sum.rub)) return undefined;
  return sum.approx ? approxRub(sum.rub, { sign: true }) : money(sum.rub, 'RUB', { whole: true, sign: true });
}

// "показаны 8 из 10" under a day that the list shows only in part.
export function dayShare(group: DayGroup, day?: OpsDay): string | undefined {
  if (!day || day.count <= group.ops.length) return undefined;
  return `показаны ${groupedCount(group.ops.length)} из ${groupedCount(day.count)}`;
}

export function DayOpList({ ops, today, selected = null, onSelect, balances, days, emptyText = 'Операций нет' }: DayOpListProps) {
  // The rows keep one callback for the list's whole life, so a new one from the screen
  // does not draw them all again.
  const current = useRef(onSelect);
  current.current = onSelect;
  const select = useCallback((op: OpRow) => current.current(op), []);
  const rows = useRovingList();

  if (ops.length === 0) return <EmptyText>{emptyText}</EmptyText>;
  const inAccount = balances !== undefined;
  const byDate = new Map((days ?? []).map((d) => [d.date, d]));
  return (
    <div class="day-op-list" ref={rows}>
      {groupByDay(ops).map((group) => {
        const day = byDate.get(group.date);
        return (
          <ListSection
            key={group.date}
            title={dayHeading(group.date, today)}
            note={dayShare(group, day)}
            figure={dayFigure(group, balances, day)}
          >
            {group.ops.map((op) => (
              <Row key={op.id} op={op} selected={op.id === selected} onSelect={select} inAccount={inAccount} />
            ))}
          </ListSection>
        );
      })}
    </div>
  );
}
