// The update button's state and the words it shows for each.
import type { UpdateInfo } from '../client/records';

export type UpdateState =
  | { kind: 'idle'; error?: string; note?: string }
  | { kind: 'checking' }
  | { kind: 'ready'; update: UpdateInfo; error?: string }
  // `share`: the part downloaded, 0 to 1; null while the size is unknown.
  | { kind: 'installing'; update: UpdateInfo; share: number | null };

export const latestNote = (version: string) => `Установлена последняя версия — ${version}`;

export function updateLabel(state: UpdateState): string {
  switch (state.kind) {
    case 'idle':
      return state.error ?? state.note ?? 'Проверить обновления';
    case 'checking':
      return 'Проверяю обновления…';
    case 'ready':
      return state.error !== undefined
        ? `${state.error}. Нажмите, чтобы повторить`
        : `Обновить до ${state.update.version}: скачать, установить и перезапустить`;
    case 'installing':
      if (state.share === null) return `Скачиваю ${state.update.version}…`;
      if (state.share >= 1) return 'Устанавливаю, Корвелин перезапустится…';
      return `Скачиваю ${state.update.version} — ${Math.round(state.share * 100)}%`;
  }
}

// The downloaded part an "update-progress" event tells: at most 1, unknown without a size.
export function progressShare(downloaded: number, total: number | null): number | null {
  if (total === null || total === 0) return null;
  return Math.min(downloaded / total, 1);
}
