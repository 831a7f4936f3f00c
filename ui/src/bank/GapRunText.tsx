// What became of one gap's order from the bank.
import { ErrorBlock } from '../components/layout';
import { replyText } from './replies';
import type { GapRun } from './useGapFetch';

export function GapRunText({ run }: { run: GapRun | undefined }) {
  if (!run) return null;
  switch (run.kind) {
    case 'login':
      return <p class="gap-run">Войдите в окне банка — выписка закажется сама</p>;
    case 'busy':
      return <p class="gap-run">Заказываю выписку…</p>;
    case 'error':
      return <ErrorBlock error={run.error} />;
    case 'done':
      return <p class={run.reply.ok ? 'gap-run' : 'gap-run gap-run-failed'}>{replyText(run.reply)}</p>;
  }
}
