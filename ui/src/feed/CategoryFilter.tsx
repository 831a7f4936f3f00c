// The feed's category list: categories by kind, own transfers, and parties that stand in
// for a category.
import { Select } from '../components/controls';
import type { CategoryEntry, DirectoryParty } from '../client/records';
import { byKind, categoryKindLabels } from '../card/categories';

const ALL = '';

export interface CategoryFilterProps {
  value: string | undefined;
  onChange: (category: string | undefined) => void;
  categories: ReadonlyArray<CategoryEntry>;
  parties: ReadonlyArray<DirectoryParty>;
}

export function CategoryFilter({ value, onChange, categories, parties }: CategoryFilterProps) {
  const { kinds, own } = byKind(categories);
  const names = new Set(categories.map((c) => c.name));
  const standIns = parties.filter((p) => !p.owner && p.category === null && !names.has(p.label));
  const listed = names.has(value ?? '') || standIns.some((p) => p.label === value);
  return (
    <Select
      class="feed-category"
      aria-label="Категория"
      value={value ?? ALL}
      onChange={(e) => {
        const picked = e.currentTarget.value;
        onChange(picked === ALL ? undefined : picked);
      }}
    >
      <option value={ALL}>Все категории</option>
      {value !== undefined && value !== '' && !listed && <option value={value}>{value}</option>}
      {kinds.map((k) => (
        <optgroup key={k.kind} label={categoryKindLabels[k.kind]}>
          {k.entries.map((c) => <option key={c.id} value={c.name}>{c.name}</option>)}
        </optgroup>
      ))}
      {own.length > 0 && (
        <optgroup label="Свой перевод">
          {own.map((c) => <option key={c.id} value={c.name}>{c.name}</option>)}
        </optgroup>
      )}
      {standIns.length > 0 && (
        <optgroup label="По стороне">
          {standIns.map((p) => <option key={p.id} value={p.label}>{`${p.label} · по стороне`}</option>)}
        </optgroup>
      )}
    </Select>
  );
}
