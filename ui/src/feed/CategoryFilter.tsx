// The feed's category list: categories by kind, own transfers, and parties that stand in
// for a category.
import { Select } from '../components/controls';
import { cx } from '../components/cx';
import { maskedText, usePrivate } from '../components/privacy';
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
  const standIn = standIns.some((p) => p.label === value);
  const unlisted = value !== undefined && value !== '' && !names.has(value) && !standIn;
  // A party's label in the list is masked in private mode (the system draws the open list,
  // no blur reaches it); the value stays the label, and the closed list showing one is blurred.
  const hidden = usePrivate();
  const shown = (label: string) => (hidden ? maskedText(label) : label);
  return (
    <Select
      class={cx('feed-category', (standIn || unlisted) && 'sensitive')}
      aria-label="Категория"
      value={value ?? ALL}
      onChange={(e) => {
        const picked = e.currentTarget.value;
        onChange(picked === ALL ? undefined : picked);
      }}
    >
      <option value={ALL}>Все категории</option>
      {unlisted && <option value={value}>{shown(value)}</option>}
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
          {standIns.map((p) => <option key={p.id} value={p.label}>{`${shown(p.label)} · по стороне`}</option>)}
        </optgroup>
      )}
    </Select>
  );
}
