// Where the card offers to name the other side of an operation. The naming dialog fills
// it; until then the card shows no naming entries.
import type { OpRow } from '../client/records';

export interface NamingSlotProps {
  op: OpRow;
  // "party": the value of the side's row when the side has no name; "action": the button
  // under the rows.
  place: 'party' | 'action';
  // The side was named: the card reloads the books and closes.
  onNamed: () => void;
}

export function NamingSlot(_: NamingSlotProps) {
  return null;
}
