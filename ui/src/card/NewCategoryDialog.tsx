// A category made on the spot and chosen for the operation at once; its undo takes both back.
import { useRef, useState } from 'preact/hooks';
import { api } from '../client';
import type { Edit, OpRow } from '../client/records';
import { Input } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { SegmentedControl } from '../components/SegmentedControl';
import { useNotice } from '../notice/NoticeProvider';
import { DialogForm } from '../components/DialogForm';
import { categoryKindHints, categoryKindLabels, kindsForSide, type CategoryKind } from './categories';

export interface CreatedCategory {
  id: number;
  name: string;
}

export interface NewCategoryDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  op: OpRow;
  // The operation's hand-picked category before, given back on undo.
  previousManual: number | null;
  onCreated: (category: CreatedCategory) => void;
  // The category was written but not chosen: the lists must show it.
  onPartial: () => void;
  onUndone: () => void;
}

export function NewCategoryDialog(props: NewCategoryDialogProps) {
  return (
    <Dialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      title="Новая категория"
      description="Категория появится в справочнике и сразу будет выбрана у этой операции."
    >
      <NewCategoryForm {...props} />
    </Dialog>
  );
}

// The id of the category `add_category` made: from its inverse edit, else by name.
async function newCategoryId(inverse: Edit | null, name: string): Promise<number> {
  if (inverse?.op === 'delete_category' && typeof inverse.id === 'number') return inverse.id;
  const found = (await api.directory()).categories.find((c) => c.name === name);
  if (!found) throw new Error('категория создана, но не найдена в справочнике');
  return found.id;
}

// Mounted per opening, so the fields start afresh each time.
function NewCategoryForm({ onOpenChange, op, previousManual, onCreated, onPartial, onUndone }: NewCategoryDialogProps) {
  const kinds = kindsForSide(op.income_side);
  const [name, setName] = useState('');
  const [kind, setKind] = useState<CategoryKind>(kinds[0]!);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const notify = useNotice();
  // A category written by an attempt whose choice failed: a retry only chooses it.
  const made = useRef<{ id: number; name: string; kind: CategoryKind } | null>(null);
  const trimmed = name.trim();

  const submit = async () => {
    if (busy || trimmed === '') return;
    setBusy(true);
    setError(null);
    let wrote = false;
    try {
      let id: number;
      const kept = made.current;
      if (kept && kept.name === trimmed && kept.kind === kind) {
        id = kept.id;
      } else {
        const inverse = await api.editRegistry({ op: 'add_category', name: trimmed, kind });
        wrote = true;
        id = await newCategoryId(inverse, trimmed);
        made.current = { id, name: trimmed, kind };
      }
      await api.editRegistry({ op: 'set_op_category', operation: op.id, category: id });
      notify({
        text: 'Категория создана',
        detail: `«${trimmed}» выбрана у операции`,
        undo: async () => {
          await api.editRegistry({ op: 'delete_category', id });
          if (previousManual !== null) {
            await api.editRegistry({ op: 'set_op_category', operation: op.id, category: previousManual });
          }
          onUndone();
        },
      });
      onCreated({ id, name: trimmed });
      onOpenChange(false);
    } catch (e) {
      setError(e);
      if (wrote) onPartial();
    } finally {
      setBusy(false);
    }
  };

  return (
    <DialogForm
      onSubmit={() => void submit()}
      onCancel={() => onOpenChange(false)}
      submitText="Создать и выбрать"
      canSubmit={!busy && trimmed !== ''}
      error={error}
    >
      <Field label="Название">
        <Input value={name} placeholder="например, Дача" onInput={(e) => setName(e.currentTarget.value)} />
      </Field>
      <div class="dialog-kind">
        <SegmentedControl
          label="Вид категории"
          value={kind}
          onChange={setKind}
          choices={kinds.map((k) => ({ value: k, label: categoryKindLabels[k], hint: categoryKindHints[k] }))}
        />
        <p class="dialog-note">{`${categoryKindLabels[kind]}: ${categoryKindHints[kind]}`}</p>
      </div>
    </DialogForm>
  );
}
