import { useCallback } from 'preact/hooks';
import { api, type Edit } from '../client';
import { useNotice } from './NoticeProvider';

// The notice after a registry edit, by its op; other edits show none.
export const editNotices: Readonly<Record<string, string>> = {
  add_category_rule: 'Правило добавлено',
  mark: 'Сторона названа',
  mark_untracked: 'Свой счёт без выписок отмечен',
  set_untracked: 'Свой счёт без выписок изменён',
  apply_proposal: 'Предложение применено',
  reject_proposal: 'Предложение отклонено',
  delete_card: 'Карта удалена',
  delete_category: 'Категория удалена',
  delete_category_rule: 'Правило удалено',
  delete_alias: 'Имя в выписках удалено',
  delete_party: 'Сторона удалена',
};

// Sends a registry edit and offers to undo it with the inverse the backend returned.
// A failure goes to the caller; the caller bumps the books version after success.
export function useRegistryEdit(): (edit: Edit, detail?: string) => Promise<void> {
  const notify = useNotice();
  return useCallback(
    async (edit: Edit, detail?: string) => {
      const inverse = await api.editRegistry(edit);
      const text = Object.hasOwn(editNotices, edit.op) ? editNotices[edit.op] : undefined;
      if (text === undefined) return;
      notify({
        text,
        ...(detail !== undefined && { detail }),
        ...(inverse && { undo: () => api.editRegistry(inverse) }),
      });
    },
    [notify],
  );
}
