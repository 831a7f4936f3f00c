// Category kinds, the categories an operation may take, and the words the card and the
// directory share about rules.
import type { CategoryEntry } from '../client/records';

export type CategoryKind = 'spending' | 'income' | 'refund' | 'outside';

// The display order of kinds.
export const categoryKinds: ReadonlyArray<CategoryKind> = ['spending', 'income', 'refund', 'outside'];

export const categoryKindLabels: Readonly<Record<CategoryKind, string>> = {
  spending: 'Трата',
  income: 'Доход',
  refund: 'Возврат',
  outside: 'Вне итогов',
};

export const categoryKindHints: Readonly<Record<CategoryKind, string>> = {
  spending: 'входит в траты; входящие уменьшают траты категории',
  income: 'входит в поступления',
  refund: 'уменьшает траты',
  outside: 'ни в поступления, ни в траты: продажа имущества, инвестиции',
};

// Own transfers to an account without statements: listed apart from the kinds.
export const OWN_CODE = 'own';
export const ownGroupLabel = 'Свой перевод — не трата и не доход';

export const RULE_HELP =
  'Текст — как в выписке, без учёта регистра; re: — регулярное выражение; mcc:5411 — код вида торговой точки (есть у Альфы). Правило, добавленное позже, важнее.';

export function kindsForSide(incoming: boolean): ReadonlyArray<CategoryKind> {
  return incoming ? ['income', 'outside'] : ['spending', 'refund', 'outside'];
}

// Those of a kind allowed for the side, every own one, and the chosen one whatever its kind.
export function choosableCategories(
  categories: ReadonlyArray<CategoryEntry>,
  incoming: boolean,
  chosen: number | null,
): CategoryEntry[] {
  const kinds: ReadonlyArray<string> = kindsForSide(incoming);
  return categories.filter((c) => kinds.includes(c.kind) || c.code === OWN_CODE || c.id === chosen);
}

// The categories of each kind in the kind order, kinds without any left out; own ones apart.
export function byKind(categories: ReadonlyArray<CategoryEntry>): {
  kinds: Array<{ kind: CategoryKind; entries: CategoryEntry[] }>;
  own: CategoryEntry[];
} {
  const kinds = categoryKinds
    .map((kind) => ({ kind, entries: categories.filter((c) => c.kind === kind && c.code !== OWN_CODE) }))
    .filter((k) => k.entries.length > 0);
  return { kinds, own: categories.filter((c) => c.code === OWN_CODE) };
}
