// The drop-down of categories: grouped by kind, own transfers apart, and optionally an
// entry that creates a new category.
import { Select } from '../components/controls';
import type { CategoryEntry } from '../client/records';
import { byKind, categoryKindLabels, ownGroupLabel } from './categories';

export const newCategoryText = '+ Новая категория…';

const NEW = 'new';
const NONE = '';

export interface CategorySelectProps {
  categories: ReadonlyArray<CategoryEntry>;
  value: number | null;
  onChange: (id: number | null) => void;
  onCreate?: () => void;
  emptyLabel?: string;
  label?: string;
  class?: string;
  disabled?: boolean;
}

export function CategorySelect({
  categories, value, onChange, onCreate, emptyLabel, label = 'Категория', class: cls, disabled,
}: CategorySelectProps) {
  const { kinds, own } = byKind(categories);
  const current = value === null ? NONE : String(value);
  return (
    <Select
      class={cls}
      aria-label={label}
      value={current}
      disabled={disabled}
      onChange={(e) => {
        const picked = e.currentTarget.value;
        if (picked === NEW) {
          // The list keeps showing what was chosen; the dialog decides the rest.
          e.currentTarget.value = current;
          onCreate?.();
        } else {
          onChange(picked === NONE ? null : Number(picked));
        }
      }}
    >
      {emptyLabel !== undefined && <option value={NONE}>{emptyLabel}</option>}
      {kinds.map((k) => (
        <optgroup key={k.kind} label={categoryKindLabels[k.kind]}>
          {k.entries.map((c) => <option key={c.id} value={String(c.id)}>{c.name}</option>)}
        </optgroup>
      ))}
      {own.length > 0 && (
        <optgroup label={ownGroupLabel}>
          {own.map((c) => <option key={c.id} value={String(c.id)}>{c.name}</option>)}
        </optgroup>
      )}
      {onCreate && <option value={NEW}>{newCategoryText}</option>}
    </Select>
  );
}
