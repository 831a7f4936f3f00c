// The sidebar's footer: the running version, with the data folder in its hint.
import { api } from '../client/api';
import { useLoad } from '../client/useLoad';
import { Tooltip } from '../components/tooltip';

export function VersionFooter({ compact }: { compact: boolean }) {
  const about = useLoad(() => api.about(), []);
  if (!about.data) return null;
  const label = `Корвелин ${about.data.version}`;
  const data = `Данные: ${about.data.data_dir}`;
  return (
    <Tooltip side="right" title={compact ? label : undefined} text={data}>
      <span class={compact ? 'version-footer version-footer-compact' : 'version-footer'}>
        {compact ? about.data.version : label}
      </span>
    </Tooltip>
  );
}
