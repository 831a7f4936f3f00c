// The words of an operation row: title, subtitle parts and the note under the amount.
import type { OpRow } from '../client/records';
import { approxRub, money } from '../format/money';
import { groupLabel, isIncoming, opKind, withParty } from './kinds';

// `inAccount`: the list shows one account's own operations, so an incoming transfer is
// read from this account's side.
export function opTitle(op: OpRow, inAccount: boolean): string {
  const other = op.counterpart;
  if (other) {
    return inAccount && isIncoming(op) ? `${other.account_name} → ${op.account_name}` : `${op.account_name} → ${other.account_name}`;
  }
  return op.party || op.title || '—';
}

export function opCategory(op: OpRow): string {
  if (op.mark === 'cancel') return 'отменена';
  if (op.group === 'вне итогов') return `${op.category} · вне итогов`;
  if (op.fx_unpaired) return 'второй валюты нет в выписках';
  const kind = opKind(op).kind;
  if (kind === 'own' || kind === 'unmatched') return groupLabel(op.group);
  return withParty(op.category, op.category_party);
}

export interface OpSubtitle {
  category: string;
  time: string | null;
  // "проведено DD.MM" when the bank booked it on another day.
  booked: string | null;
  // The account's name, where the list mixes accounts and the row names no other side.
  account: string | null;
}

export function opSubtitle(op: OpRow, inAccount: boolean): OpSubtitle {
  return {
    category: opCategory(op),
    time: op.time ? op.time.slice(0, 5) : null,
    booked: op.day !== op.date ? `проведено ${op.day.slice(8, 10)}.${op.day.slice(5, 7)}` : null,
    account: !inAccount && !op.counterpart ? op.account_name : null,
  };
}

function unsigned(amount: string): string {
  return amount.trim().replace(/^[-+]/, '');
}

export function opNote(op: OpRow): string | null {
  const other = op.counterpart;
  if (other && other.currency !== op.currency) return `→ ${money(unsigned(other.amount), other.currency)}`;
  if (op.op_amount !== null && op.op_currency !== null && op.op_currency !== op.currency) {
    return money(op.op_amount, op.op_currency);
  }
  if (op.currency !== 'RUB' && op.amount_rub !== null) return approxRub(op.amount_rub);
  return null;
}
