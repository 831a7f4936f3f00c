// One import reply on one line: the file, what came of it, and its badge.
import type { ComponentChildren } from 'preact';
import type { ImportReply } from '../client/records';
import { Badge } from '../components/badges';
import { replyBadge, replyText } from '../bank/replies';

// `via`: the bank of the saved mapping that read the file.
export function ReplyRow({ reply, action, via = null }: { reply: ImportReply; action?: ComponentChildren; via?: string | null }) {
  const badge = replyBadge(reply);
  return (
    <div class="reply-row">
      <span class="reply-file" title={reply.file}>{reply.file}</span>
      <span class="reply-text">{via === null ? replyText(reply) : `${via} (разметка сохранена): ${replyText(reply)}`}</span>
      {action}
      <Badge tone={badge.tone}>{badge.word}</Badge>
    </div>
  );
}
