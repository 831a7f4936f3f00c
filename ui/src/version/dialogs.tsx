// The whole history of changes, and what is new after an update.
import { useMemo, useState } from 'preact/hooks';
import { Button, Dialog, LinkButton } from '../components';
import { parseChangelog, releasesBetween } from './changelog';
import { ReleaseList } from './ReleaseNotes';

export function HistoryDialog({ open, onOpenChange, current }: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  current: string;
}) {
  const entries = useMemo(() => parseChangelog(), []);
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="История изменений">
      {/* A scrolling box the keyboard can scroll too. */}
      <div class="release-scroll release-scroll-history" tabIndex={0} role="region" aria-label="Все версии">
        <ReleaseList entries={entries} current={current} />
      </div>
    </Dialog>
  );
}

// Opens by itself on the first start after an update; once closed, stays closed.
export function WhatsNewDialog({ previous, current, onHistory }: {
  previous: string | null;
  current: string;
  onHistory: () => void;
}) {
  const entries = useMemo(() => (previous ? releasesBetween(previous, current) : []), [previous, current]);
  const [open, setOpen] = useState(true);
  if (entries.length === 0) return null;
  return (
    <Dialog open={open} onOpenChange={setOpen} title={`Корвелин обновился до ${current}`}>
      <div class="release-scroll release-scroll-news" tabIndex={0} role="region" aria-label="Новое в этой версии">
        <ReleaseList entries={entries} current={current} />
      </div>
      <div class="whats-new-actions">
        <LinkButton
          class="whats-new-history"
          onClick={() => {
            setOpen(false);
            onHistory();
          }}
        >
          Вся история изменений
        </LinkButton>
        <Button variant="primary" onClick={() => setOpen(false)}>Понятно</Button>
      </div>
    </Dialog>
  );
}
