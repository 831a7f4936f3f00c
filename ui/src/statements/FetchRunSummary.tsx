// The end of a statements run: its sum, folded down to the failures with a retry.
import { useState } from 'preact/hooks';
import type { FetchRun } from '../bank/useBankConnection';
import { Button } from '../components/Button';
import { cx } from '../components/cx';
import { Icon } from '../components/icons';
import { Tooltip } from '../components/tooltip';
import { fetchSummaryText } from './bankTexts';
import { ReplyRow } from './ReplyRow';

export function FetchRunSummary({ run, noNewAccounts, onRetry }: { run: FetchRun; noNewAccounts: boolean; onRetry: () => void }) {
  const [open, setOpen] = useState(false);
  const failed = run.replies.filter((r) => !r.ok);
  const shown = open ? run.replies : failed;
  return (
    <div class="fetch-run">
      <button type="button" class="fetch-run-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <Icon name="chevron-down" class={cx('fold-chevron', !open && 'fold-chevron-closed')} />
        {fetchSummaryText(run.replies)}
        {noNewAccounts && ' · новых счетов нет'}
        <span class="fetch-run-time">{` · в ${run.at}`}</span>
      </button>
      {shown.length > 0 && (
        <div class="reply-list">
          {shown.map((r, i) => <ReplyRow key={i} reply={r} />)}
          {!open && (
            <div class="fetch-run-retry">
              <Tooltip title="Повторить" text="Ещё раз закажет выписки по счетам, которые не загрузились.">
                <Button size="sm" onClick={onRetry}>Повторить</Button>
              </Tooltip>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
