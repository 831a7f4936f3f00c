// Operation lists cut into days, and what a day adds up to.
import type { OpRow } from '../client/records';
import { fromKopecks, toKopecks } from '../format/money';
import { isNeutral } from './kinds';

export interface DayGroup {
  date: string;
  ops: OpRow[];
}

// Runs of the same date, in the given order: a list sorted otherwise keeps its order.
export function groupByDay(ops: ReadonlyArray<OpRow>): DayGroup[] {
  const out: DayGroup[] = [];
  for (const op of ops) {
    const last = out.at(-1);
    if (last && last.date === op.date) last.ops.push(op);
    else out.push({ date: op.date, ops: [op] });
  }
  return out;
}

export interface DaySum {
  rub: string;
  approx: boolean;
}

// Income and spending of the day in roubles, exact to the kopeck; own movements and
// cancelled operations do not count.
export function daySum(ops: ReadonlyArray<OpRow>): DaySum {
  let total = 0n;
  let approx = false;
  for (const op of ops) {
    if (isNeutral(op.group) || op.mark === 'cancel' || op.amount_rub === null) continue;
    total += toKopecks(op.amount_rub);
    if (op.currency !== 'RUB') approx = true;
  }
  return { rub: fromKopecks(total), approx };
}
