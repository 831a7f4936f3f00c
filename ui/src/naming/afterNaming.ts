// What naming a counterparty changes for the operation on the card, worked out before the
// backend is asked.
import type { CategoryEntry, DirectoryParty, OpRow } from '../client/records';
import { opsCount } from '../format/numbers';

// The category codes that only stand for "no real category yet": a new label takes their place.
const placeholderCodes: ReadonlySet<string> = new Set(['other', 'refund']);

export type NamingOp = Pick<OpRow, 'category' | 'category_code' | 'category_manual' | 'category_party' | 'income_side' | 'group'>;

// The category the operation would show once named `label`, or null for no change.
export function categoryAfterNaming(
  op: NamingOp,
  label: string,
  parties: ReadonlyArray<Pick<DirectoryParty, 'label' | 'category'>>,
  categories: ReadonlyArray<Pick<CategoryEntry, 'id' | 'name'>>,
): string | null {
  if (op.category_manual || label === '') return null;
  const party = parties.find((p) => p.label === label);
  const id = party?.category ?? null;
  const own = id === null ? undefined : categories.find((c) => c.id === id);
  if (own !== undefined) return own.name === op.category ? null : own.name;
  const standIn = op.category_party || (op.category_code !== null && placeholderCodes.has(op.category_code));
  if (!op.income_side && op.group === 'трата' && standIn) return `${label} · по стороне`;
  return null;
}

// The notice's detail after naming: "«Ромашка» — у 26 операций".
export function namedDetail(label: string, gain: number): string {
  return `«${label}» — у ${opsCount(gain)}`;
}
