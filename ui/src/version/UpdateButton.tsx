// The update button: checks once when it first shows (and on "check-updates"), offers a
// newer version, and installs it with one click, showing the download on a ring.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api, errorText, listen } from '../client';
import type { UpdateProgress } from '../client/records';
import { Icon, Tooltip } from '../components';
import { cx } from '../components/cx';
import { ProgressRing } from './ProgressRing';
import { latestNote, progressShare, updateLabel, type UpdateState } from './updateState';

export function useUpdate(version: string): { state: UpdateState; press: () => void } {
  const [state, setState] = useState<UpdateState>({ kind: 'idle' });
  // Read by handlers that outlive the render they came from.
  const current = useRef(state);
  const put = (next: UpdateState) => {
    current.current = next;
    setState(next);
  };

  const check = async () => {
    const now = current.current;
    if (now.kind === 'checking' || now.kind === 'installing') return;
    put({ kind: 'checking' });
    try {
      const update = await api.updateCheck();
      put(update ? { kind: 'ready', update } : { kind: 'idle', note: latestNote(version) });
    } catch (e) {
      put({ kind: 'idle', error: errorText(e) });
    }
  };

  const install = async () => {
    const now = current.current;
    if (now.kind !== 'ready') return;
    const update = now.update;
    put({ kind: 'installing', update, share: null });
    try {
      // On success the program restarts and this page with it.
      await api.updateInstall();
    } catch (e) {
      put({ kind: 'ready', update, error: errorText(e) });
    }
  };

  useEffect(() => {
    void check();
    const stopChecks = listen('check-updates', () => void check());
    const stopProgress = listen('update-progress', (payload) => {
      const now = current.current;
      if (now.kind !== 'installing') return;
      const { downloaded, total } = payload as UpdateProgress;
      put({ ...now, share: progressShare(downloaded, total) });
    });
    return () => {
      stopChecks();
      stopProgress();
    };
  }, []);

  const press = () => {
    const now = current.current;
    if (now.kind === 'ready') void install();
    else if (now.kind === 'idle') void check();
  };
  return { state, press };
}

function tone(state: UpdateState): string {
  if ((state.kind === 'idle' || state.kind === 'ready') && state.error !== undefined) return 'update-button-critical';
  if (state.kind === 'ready') return 'update-button-ready';
  return 'update-button-quiet';
}

export function UpdateButton({ version }: { version: string }) {
  const { state, press } = useUpdate(version);
  const label = updateLabel(state);
  const busy = state.kind === 'checking' || state.kind === 'installing';
  let icon;
  if (state.kind === 'installing') icon = <ProgressRing share={state.share} />;
  else if (state.kind === 'ready') icon = <Icon name="download" />;
  else icon = <Icon name="refresh" class={cx(state.kind === 'checking' && 'spin-calm')} />;
  return (
    <>
      <Tooltip side="top" text={label}>
        <button
          type="button"
          class={cx('update-button', tone(state))}
          aria-label={label}
          aria-busy={busy}
          data-state={state.kind}
          onClick={press}
        >
          {icon}
        </button>
      </Tooltip>
      <span class="sr-only" role="status">{state.kind === 'checking' ? '' : label}</span>
    </>
  );
}
