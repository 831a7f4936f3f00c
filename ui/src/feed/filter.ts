// The feed's filter: what it sends, the group choices, the totals line and the wider period.
import type { AccountRow, OpsQuery, OpsTotals } from '../client/records';
import type { Choice } from '../components/SegmentedControl';
import type { Period } from '../format/days';
import { money } from '../format/money';
import { counted, groupedCount, nouns } from '../format/numbers';
import { groupHints } from '../oprows/kinds';

export const FEED_PAGE = 300;

export interface Filter {
  text: string;
  account?: string;
  group?: string;
  category?: string;
  code?: string;
  notCode?: string;
}

type Narrowing = Pick<Filter, 'group' | 'code' | 'notCode'>;

interface FeedGroup {
  value: string;
  label: string;
  sets: Narrowing;
}

export const feedGroups: ReadonlyArray<FeedGroup> = [
  { value: '', label: 'Все', sets: {} },
  { value: 'трата', label: 'Траты', sets: { group: 'трата' } },
  { value: 'salary', label: 'Зарплата', sets: { group: 'поступление', code: 'salary' } },
  { value: 'income', label: 'Прочие поступления', sets: { group: 'поступление', notCode: 'salary' } },
  { value: 'перевод', label: 'Переводы', sets: { group: 'перевод' } },
  { value: 'конвертация', label: 'Конвертация', sets: { group: 'конвертация' } },
  { value: 'без пары', label: 'Без пары', sets: { group: 'без пары' } },
  { value: 'вне итогов', label: 'Вне итогов', sets: { group: 'вне итогов' } },
];

export function isActive(f: Filter): boolean {
  return f.text.trim() !== '' || [f.account, f.group, f.category, f.code, f.notCode].some((v) => v !== undefined && v !== '');
}

// The group choice the filter stands for.
export function groupChoiceOf(f: Filter): string {
  if (f.group === 'поступление') return f.code === 'salary' ? 'salary' : 'income';
  return f.group ?? '';
}

function hinted(value: string, label: string): Choice<string> {
  const hint = Object.hasOwn(groupHints, value) ? groupHints[value] : undefined;
  return hint === undefined ? { value, label } : { value, label, hint };
}

// The feed's groups, and the filter's own group when it is none of them.
export function groupChoices(f: Filter): Array<Choice<string>> {
  const choices = feedGroups.map((g) => hinted(g.value, g.label));
  const current = groupChoiceOf(f);
  if (!choices.some((c) => c.value === current)) choices.push(hinted(current, current));
  return choices;
}

export function withGroupChoice(f: Filter, value: string): Filter {
  const sets = feedGroups.find((g) => g.value === value)?.sets ?? (value === '' ? {} : { group: value });
  return { text: f.text, account: f.account, ...sets };
}

// A category narrows by itself: it replaces any group.
export function withCategory(f: Filter, category: string | undefined): Filter {
  if (category === undefined) return { ...f, category: undefined };
  return { text: f.text, account: f.account, category };
}

export function cleared(): Filter {
  return { text: '' };
}

// The query of one page; `text` is the settled search, empty fields stay out.
export function feedQuery(f: Filter, text: string, period: Period, limit: number): OpsQuery {
  const q: OpsQuery = { start: period.start, end: period.end, limit };
  const t = text.trim();
  if (t !== '') q.text = t;
  if (f.account) q.account = f.account;
  if (f.group) q.group = f.group;
  if (f.category) q.category = f.category;
  if (f.code) q.code = f.code;
  if (f.notCode) q.not_code = f.notCode;
  return q;
}

const signedRub = (amount: string) => money(amount, 'RUB', { whole: true, sign: true });

export function feedTotalsText(t: OpsTotals): string {
  const present = [t.spending, t.income, t.neutral].filter((n) => n > 0).length;
  let text = '';
  if (present === 1) {
    text = signedRub(t.spending > 0 ? t.spending_rub : t.income > 0 ? t.income_rub : t.neutral_rub);
  } else if (present > 1) {
    const parts: string[] = [];
    if (t.spending > 0) parts.push(`траты ${signedRub(t.spending_rub)}`);
    if (t.income > 0) parts.push(`поступления ${signedRub(t.income_rub)}`);
    text = parts.join(' · ');
  }
  if (text !== '' && t.approx) text = `≈\u00a0${text}`;
  if (t.unpriced > 0) {
    const unpriced = `${groupedCount(t.unpriced)} без курса ЦБ`;
    text = text === '' ? unpriced : `${text} · ${unpriced}`;
  }
  return text;
}

export function feedSubtitle(total: number, totals: OpsTotals, active: boolean): string {
  const count = counted(total, nouns.operation);
  if (!active || total === 0) return count;
  const sums = feedTotalsText(totals);
  return sums === '' ? count : `${count} · ${sums}`;
}

// From the earliest day of any account's statements to today, unless the period already
// covers it all.
export function wholeRangePeriod(accounts: ReadonlyArray<AccountRow>, period: Period, today: string): Period | null {
  if (accounts.length === 0) return null;
  const earliest = accounts.reduce((min, a) => (a.data_from < min ? a.data_from : min), accounts[0]!.data_from);
  if (period.start <= earliest && period.end >= today) return null;
  return { kind: 'custom', start: earliest, end: today };
}

export function accountCaption(a: AccountRow): string {
  return `${a.bank_name} · ${a.name}${a.archived ? ' · в архиве' : ''}`;
}
