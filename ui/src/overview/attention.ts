// Which lines the attention card holds, and which of them show while it is folded.
import type { OverviewWarning } from '../client/records';
import type { IconName } from '../components/icons';

export type WarningKind = OverviewWarning['kind'];

export interface AttentionKind {
  kind: WarningKind;
  title: string | null;
  critical: boolean;
  icon: IconName;
}

// In the order the card lists them.
export const attentionKinds: ReadonlyArray<AttentionKind> = [
  { kind: 'no_balance', title: 'Нет остатка в выписках — введите текущий', critical: true, icon: 'circle-alert' },
  { kind: 'label_conflict', title: null, critical: true, icon: 'tags' },
  { kind: 'no_rate', title: null, critical: false, icon: 'coins' },
  { kind: 'snapshot', title: 'Ручной остаток расходится с операциями', critical: false, icon: 'scales' },
  { kind: 'gap', title: 'Пропуск между выписками', critical: false, icon: 'triangle-alert' },
  { kind: 'stale', title: 'Выписки старше двух недель', critical: false, icon: 'file-clock' },
  { kind: 'unmatched', title: null, critical: false, icon: 'unlink' },
  { kind: 'proposals', title: null, critical: false, icon: 'robot' },
];

export interface AttentionLine extends AttentionKind {
  warnings: OverviewWarning[];
}

export function attentionLines(warnings: ReadonlyArray<OverviewWarning>): AttentionLine[] {
  return attentionKinds
    .map((k) => ({ ...k, warnings: warnings.filter((w) => w.kind === k.kind) }))
    .filter((line) => line.warnings.length > 0);
}

// Folded, the first line and every critical one stay; `hidden` counts the rest.
export function foldLines(lines: ReadonlyArray<AttentionLine>, open: boolean): { shown: AttentionLine[]; hidden: number } {
  const shown = open ? [...lines] : lines.filter((line, i) => i === 0 || line.critical);
  return { shown, hidden: lines.length - shown.length };
}

export interface AccountWarnings {
  first: OverviewWarning;
  count: number;
  // Every warning's own text as the overview gave it, so that the one link still tells
  // them; those it only counted (`more`) are told by their number.
  texts: string[];
}

// One entry an account, in the order the accounts first come, with how many warnings name
// it; a warning without an account stands alone.
export function byAccount(warnings: ReadonlyArray<OverviewWarning>): AccountWarnings[] {
  const out: AccountWarnings[] = [];
  const seen = new Map<string, AccountWarnings>();
  for (const w of warnings) {
    const more = w.more ?? 0;
    const texts = more > 0 ? [w.text, `и ещё ${more} за другие дни`] : [w.text];
    const known = w.account === null ? undefined : seen.get(w.account);
    if (known) {
      known.count += 1 + more;
      known.texts.push(...texts);
      continue;
    }
    const entry = { first: w, count: 1 + more, texts };
    out.push(entry);
    if (w.account !== null) seen.set(w.account, entry);
  }
  return out;
}
