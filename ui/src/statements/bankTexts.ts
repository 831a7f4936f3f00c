// The lines a bank row writes: the plan of the next statements and the sum of a run.
import type { BankEntry, ImportReply } from '../client/records';
import { dotDate } from '../format/days';
import { counted, nouns } from '../format/numbers';
import { replacedText } from '../bank/replies';

export function fetchSummaryText(replies: ReadonlyArray<ImportReply>): string {
  const ok = replies.filter((r) => r.ok);
  const added = ok.reduce((n, r) => n + r.added, 0);
  const replaced = ok.reduce((n, r) => n + r.replaced, 0);
  const parts = [
    `Обновлено ${counted(ok.length, nouns.account)}`,
    added > 0 ? `+${counted(added, nouns.operation)}` : 'новых операций нет',
  ];
  if (replaced > 0) parts.push(replacedText(replaced));
  return parts.join(' · ');
}

export function bankPlanText(entry: BankEntry): string {
  if (entry.jobs.length === 0) return entry.state === 'ready' ? 'Счетов этого банка в Корвелине ещё нет' : 'Войдите — счета найдутся сами';
  const groups = new Map<string, string[]>();
  for (const j of entry.jobs) groups.set(j.from, [...(groups.get(j.from) ?? []), j.name]);
  return [...groups].map(([from, names]) => `Следующая выписка — с ${dotDate(from)}: ${names.join(', ')}`).join(' · ');
}
