// «Разметки файлов»: the saved column mappings of table files, each changed or deleted here.
// Statements loaded by a mapping stay when it goes.
import { useState } from 'preact/hooks';
import { api } from '../client/api';
import { errorText } from '../client/errorText';
import type { FileProfile } from '../client/records';
import { Button } from '../components/Button';
import { ConfirmButton } from '../components/ConfirmButton';
import { EmptyText } from '../components/layout';
import { Roving } from '../components/rovingList';
import { FileMapping } from '../statements/FileMapping';
import { roleLabel, roleOf } from '../statements/mapping';

// What the mapping reads: its bank's columns by role, in the file's order.
export function mappingSummary(p: FileProfile): string {
  const used = p.header
    .map((_, c) => roleOf(p.columns, c))
    .filter((r, i, all) => r !== 'none' && all.indexOf(r) === i)
    .map(roleLabel);
  return `${p.format.toUpperCase()} · ${used.join(', ')}`;
}

export function MappingsTab({ profiles, onChanged }: { profiles: ReadonlyArray<FileProfile>; onChanged: () => void }) {
  const [editing, setEditing] = useState<FileProfile | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const remove = async (name: string) => {
    setFailure(null);
    try {
      await api.fileProfileDelete(name);
      onChanged();
    } catch (e) {
      setFailure(errorText(e));
    }
  };
  return (
    <div class="directory-tab">
      {failure !== null && <p class="dialog-error" role="alert">{failure}</p>}
      {profiles.length === 0 ? (
        <EmptyText>Разметок ещё нет: они появятся, когда вы загрузите выписку банка в CSV или XLSX и разметите её столбцы</EmptyText>
      ) : (
        <Roving shape="grid" class="directory-list">
          {profiles.map((p) => (
            <div key={p.name} class="directory-mapping" data-list-row aria-label={`${p.name}, ${p.bank}`} role="group">
              <span class="directory-mapping-name">{p.name}</span>
              <span class="directory-mapping-bank">{p.bank}</span>
              <span class="directory-mapping-summary">{mappingSummary(p)}</span>
              <Button size="sm" variant="ghost" onClick={() => setEditing(p)}>Изменить</Button>
              <ConfirmButton size="sm" variant="ghost" aria-label={`Удалить разметку ${p.name}`} onConfirm={() => void remove(p.name)}>
                Удалить
              </ConfirmButton>
            </div>
          ))}
        </Roving>
      )}
      {editing && (
        <FileMapping
          file={null}
          preview={null}
          initial={editing}
          onSaved={() => {
            setEditing(null);
            onChanged();
          }}
          onClose={() => setEditing(null)}
        />
      )}
    </div>
  );
}
