import { useCallback, useState } from 'preact/hooks';
import { api, useBooks, useLoad } from '../client';
import type { Directory, Edit } from '../client/records';
import { useRegistryEdit } from '../notice';

export type SendEdit = (edit: Edit, detail?: string) => Promise<void>;

export interface DirectoryState {
  directory: Directory | undefined;
  // The failure of the last `run`, else the load's.
  error: unknown;
  // A failure goes back to the caller, which shows it in place.
  edit: SendEdit;
  // A failure stays in the screen's error until the next successful edit.
  run: (edit: Edit, detail?: string) => void;
}

export function useDirectory(): DirectoryState {
  const books = useBooks();
  const load = useLoad(() => api.directory(), [books.version]);
  const send = useRegistryEdit();
  const [failure, setFailure] = useState<unknown>(null);
  const { changed } = books;

  const edit = useCallback<SendEdit>(
    async (e, detail) => {
      await send(e, detail);
      setFailure(null);
      changed();
    },
    [send, changed],
  );
  const run = useCallback(
    (e: Edit, detail?: string) => {
      edit(e, detail).catch((error: unknown) => setFailure(error ?? 'Неизвестная ошибка'));
    },
    [edit],
  );
  return { directory: load.data, error: failure ?? load.error, edit, run };
}
