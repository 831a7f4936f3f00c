// Where the card offers to name the other side of an operation: the side's row of an
// unnamed side, and the button under the rows.
import { useState } from 'preact/hooks';
import type { OpRow } from '../client/records';
import { Button, LinkButton } from '../components/Button';
import { PanelRow } from '../components/list';
import { Tooltip } from '../components/tooltip';
import { NameDialog } from '../naming/NameDialog';

export const unnamedHint =
  'Справочник знает только, что это организация. Дайте ей своё название — такие операции он будет узнавать сам.';
export const nameSideHint = 'Своё название второй стороны с правилом: справочник будет узнавать такие операции сам.';

export interface NamingSlotProps {
  op: OpRow;
  // "party": the value of the side's row when the side has no name; "action": the button
  // under the rows.
  place: 'party' | 'action';
  // The side was named: the card reloads the books and closes.
  onNamed: () => void;
}

export function NamingSlot({ op, place, onNamed }: NamingSlotProps) {
  const [open, setOpen] = useState(false);
  const dialog = <NameDialog op={op} open={open} onOpenChange={setOpen} onSaved={onNamed} />;
  if (place === 'party') {
    return (
      <PanelRow label="Сторона">
        <span class="naming-slot-dim">не названа · </span>
        <Tooltip title="Назвать сторону" text={unnamedHint}>
          <LinkButton onClick={() => setOpen(true)}>Назвать сторону…</LinkButton>
        </Tooltip>
        {dialog}
      </PanelRow>
    );
  }
  return (
    <div class="naming-slot-row">
      <Tooltip title="Назвать сторону" text={nameSideHint}>
        <Button size="sm" variant="ghost" icon="tags" class="naming-slot-action" onClick={() => setOpen(true)}>
          Назвать сторону…
        </Button>
      </Tooltip>
      {dialog}
    </div>
  );
}
