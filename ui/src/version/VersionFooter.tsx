// The sidebar's footer: which version runs and where the data lies, the history of
// changes, the update button, and what is new after an update.
import { useState } from 'preact/hooks';
import { api, useLoad } from '../client';
import { afterFirstFrame } from '../client/firstFrame';
import { Badge, Icon, Tooltip } from '../components';
import { cx } from '../components/cx';
import { HistoryDialog, WhatsNewDialog } from './dialogs';
import { UpdateButton } from './UpdateButton';

export function VersionFooter({ compact }: { compact: boolean }) {
  const about = useLoad(() => afterFirstFrame(api.about), []);
  const [history, setHistory] = useState(false);
  if (!about.data) return null;
  const { version, dev, data_dir: dataDir, previous_version: previous } = about.data;
  const label = `Корвелин ${version}${dev ? ' · разработка' : ''}`;
  // The same children in both layouts, so folding keeps the update button's state.
  return (
    <div class={cx('version-footer', compact && 'version-footer-compact')}>
      {compact ? (
        <Tooltip side="right" title={label} text={`История изменений. Данные: ${dataDir}`}>
          <button type="button" class="version-history-icon" aria-label={`${label}: история изменений`}
            onClick={() => setHistory(true)}>
            <Icon name="history" size={16} />
          </button>
        </Tooltip>
      ) : (
        <Tooltip side="right" text={`Данные: ${dataDir}`}>
          <button type="button" class="version-text" onClick={() => setHistory(true)}>
            <span class="version-text-label">Корвелин {version}</span>
            {dev && <Badge>разработка</Badge>}
          </button>
        </Tooltip>
      )}
      {!dev && <UpdateButton version={version} />}
      <HistoryDialog open={history} onOpenChange={setHistory} current={version} />
      {!dev && <WhatsNewDialog previous={previous} current={version} onHistory={() => setHistory(true)} />}
    </div>
  );
}
