// How one import reply reads on a line: its text and its badge.
import { errorText } from '../client/errorText';
import type { ImportReply } from '../client/records';
import type { Tone } from '../components/badges';
import { dotDate } from '../format/days';
import { counted, nouns, plural } from '../format/numbers';

// The statement's contract is not in the directory: the file waits in the inbox.
export function isNewContract(reply: ImportReply): boolean {
  return !reply.ok && reply.unknown !== null && reply.inbox !== null;
}

export function replyBadge(reply: ImportReply): { tone: Tone; word: string } {
  if (isNewContract(reply)) return { tone: 'warning', word: 'новый договор' };
  if (!reply.ok) return { tone: 'critical', word: 'ошибка' };
  if (reply.known) return { tone: 'neutral', word: 'без изменений' };
  return { tone: 'good', word: 'загружена' };
}

export function replacedText(n: number): string {
  return `${n} ${plural(n, 'операция обновлена', 'операции обновлены', 'операций обновлено')} по свежей справке`;
}

export function replyText(reply: ImportReply): string {
  if (isNewContract(reply)) return `${reply.unknown!.bank_name}, договор …${reply.unknown!.tail} не в справочнике`;
  if (!reply.ok) return reply.message;
  if (reply.known) return 'уже загружена';
  const parts = [
    reply.added > 0 ? `+${counted(reply.added, nouns.operation)}` : 'новых операций нет',
  ];
  if (reply.replaced > 0) parts.push(replacedText(reply.replaced));
  if (reply.snapshot) parts.push(`остаток на ${dotDate(reply.snapshot)}`);
  if (reply.skipped > 0) parts.push(`пропущено ${reply.skipped}`);
  if (reply.pending > 0) parts.push(`в обработке ${reply.pending}`);
  if (reply.level === 'none') parts.push('не сверено');
  return parts.join(', ');
}

// A reply made on this side for a call that threw, under the label of what was sent.
export function errorReply(file: string, error: unknown): ImportReply {
  return {
    file, ok: false, message: errorText(error), account: null, added: 0, replaced: 0, level: null, skipped: 0, pending: 0, folder: null, known: false,
    snapshot: null, inbox: null, unknown: null,
  };
}
