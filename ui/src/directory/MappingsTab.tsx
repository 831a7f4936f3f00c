// «Разметки файлов»: the saved column mappings of table files and PDFs, each changed (a PDF's on
// the last statement it read), deleted or saved to a file here, and one loaded from a file
// another user gave. Statements loaded by a mapping stay when it goes.
import { useRef, useState } from 'preact/hooks';
import { api } from '../client/api';
import { errorText } from '../client/errorText';
import type { FilePreview, FileProfile } from '../client/records';
import { Button } from '../components/Button';
import { ConfirmButton } from '../components/ConfirmButton';
import { Input } from '../components/controls';
import { Field } from '../components/Field';
import { EmptyText } from '../components/layout';
import { Roving } from '../components/rovingList';
import { FileMapping } from '../statements/FileMapping';
import { roleLabel, roleOf } from '../statements/mapping';
import { PdfMapping } from '../statements/PdfMapping';
import { freeName, layoutFromFile, sameName } from './layoutFile';

// What the mapping reads: its bank's columns by role, in the file's order.
export function mappingSummary(p: FileProfile): string {
  const used = p.header
    .map((_, c) => roleOf(p.columns, c))
    .filter((r, i, all) => r !== 'none' && all.indexOf(r) === i)
    .map(roleLabel);
  return `${p.format.toUpperCase()} · ${used.join(', ')}`;
}

// A PDF's layout is marked on its statement's page: with no statement file of it kept, there is
// no page to open.
export function pdfEditText(name: string): string {
  return `Разметку PDF «${name}» меняют на странице выписки, а ни одного файла выписки по ней не сохранено. Удалите разметку и загрузите выписку этого банка снова — откроется «Разметка PDF».`;
}

// A PDF layout opened again on the last statement it read.
interface PdfEditing {
  profile: FileProfile;
  file: File;
  preview: FilePreview;
}

// A loaded mapping whose name another one has: saved only under a name of its own.
function RenameLoaded({ loaded, taken, onSave, onCancel }: {
  loaded: FileProfile;
  taken: ReadonlyArray<string>;
  onSave: (name: string) => void;
  onCancel: () => void;
}) {
  const [name, setName] = useState(() => freeName(loaded.name, taken));
  const clash = taken.some((n) => sameName(n, name));
  const empty = name.trim() === '';
  return (
    <form
      class="mapping-rename"
      aria-label="Новое название разметки"
      onSubmit={(e) => {
        e.preventDefault();
        if (!clash && !empty) onSave(name.trim());
      }}
    >
      <p class="mapping-rename-text">{`Разметка «${loaded.name}» уже есть. Назовите загруженную иначе — обе останутся.`}</p>
      <Field label="Название загруженной разметки">
        <Input value={name} maxLength={200} aria-invalid={clash ? 'true' : undefined} onInput={(e) => setName(e.currentTarget.value)} />
      </Field>
      {clash && <p class="dialog-error" role="alert">Это название тоже занято</p>}
      <div class="mapping-rename-actions">
        <Button variant="ghost" onClick={onCancel}>Отмена</Button>
        <Button type="submit" variant="primary" disabled={clash || empty}>Сохранить</Button>
      </div>
    </form>
  );
}

export function MappingsTab({ profiles, onChanged }: { profiles: ReadonlyArray<FileProfile>; onChanged: () => void }) {
  const [editing, setEditing] = useState<FileProfile | null>(null);
  const [pdfEditing, setPdfEditing] = useState<PdfEditing | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<FileProfile | null>(null);
  const chooser = useRef<HTMLInputElement>(null);
  // What the last saving to or loading from a file did.
  const [note, setNote] = useState<string | null>(null);
  const names = profiles.map((p) => p.name);
  const taken = (name: string) => names.some((n) => sameName(n, name));

  const remove = async (name: string) => {
    setFailure(null);
    try {
      await api.fileProfileDelete(name);
      onChanged();
    } catch (e) {
      setFailure(errorText(e));
    }
  };
  const toFile = async (name: string) => {
    setFailure(null);
    setNote(null);
    try {
      const done = await api.fileProfileExport(name);
      if (done !== null) setNote(`Разметка «${name}» сохранена в файл ${done.path}`);
    } catch (e) {
      setFailure(errorText(e));
    }
  };
  const editPdf = async (profile: FileProfile) => {
    setFailure(null);
    setNote(null);
    try {
      const last = await api.fileProfileLastFile(profile.name);
      if (last === null) {
        setNote(pdfEditText(profile.name));
        return;
      }
      const file = new File([new Uint8Array(last.data)], last.name, { type: 'application/pdf' });
      setPdfEditing({ profile, file, preview: await api.filePreview(file, null) });
    } catch (e) {
      setFailure(errorText(e));
    }
  };
  const store = async (profile: FileProfile) => {
    try {
      const saved = await api.fileProfileSave(profile);
      setRenaming(null);
      setNote(`Разметка «${saved.name}» загружена из файла`);
      onChanged();
    } catch (e) {
      const text = errorText(e);
      // A name taken but for its letters' case or spaces: asked again, as an exact one is.
      if (text.includes('название разметки занято')) setRenaming(profile);
      else setFailure(text);
    }
  };
  const fromFile = async (file: File) => {
    setFailure(null);
    setNote(null);
    setRenaming(null);
    let loaded: FileProfile;
    try {
      loaded = await layoutFromFile(file);
    } catch (e) {
      setFailure(errorText(e));
      return;
    }
    if (taken(loaded.name)) setRenaming(loaded);
    else await store(loaded);
  };

  return (
    <div class="directory-tab">
      <div class="directory-mapping-tools">
        <Button size="sm" onClick={() => chooser.current?.click()}>Загрузить из файла</Button>
        <input
          ref={chooser}
          type="file"
          accept=".json,application/json"
          hidden
          aria-label="Файл разметки"
          onChange={(e) => {
            const input = e.currentTarget;
            const file = input.files?.[0];
            // Cleared, so that choosing the same file again is a change too.
            input.value = '';
            if (file) void fromFile(file);
          }}
        />
      </div>
      <p class="directory-mapping-note" role="status">{note}</p>
      {failure !== null && <p class="dialog-error" role="alert">{failure}</p>}
      {renaming && (
        <RenameLoaded
          loaded={renaming}
          taken={names}
          onSave={(name) => void store({ ...renaming, name })}
          onCancel={() => setRenaming(null)}
        />
      )}
      {profiles.length === 0 ? (
        <EmptyText>Разметок ещё нет: они появятся, когда вы загрузите выписку банка в CSV или XLSX и разметите её столбцы, или загрузите файл разметки</EmptyText>
      ) : (
        <Roving shape="grid" class="directory-list">
          {profiles.map((p) => (
            <div key={p.name} class="directory-mapping" data-list-row aria-label={`${p.name}, ${p.bank}`} role="group">
              <span class="directory-mapping-name">{p.name}</span>
              <span class="directory-mapping-bank">{p.bank}</span>
              <span class="directory-mapping-summary">{mappingSummary(p)}</span>
              <Button size="sm" variant="ghost" onClick={() => (p.format === 'pdf' ? void editPdf(p) : setEditing(p))}>Изменить</Button>
              <Button size="sm" variant="ghost" aria-label={`Сохранить разметку ${p.name} в файл`} onClick={() => void toFile(p.name)}>
                В файл
              </Button>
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
      {pdfEditing && (
        <PdfMapping
          file={pdfEditing.file}
          preview={pdfEditing.preview}
          initial={pdfEditing.profile}
          onImported={() => {
            setPdfEditing(null);
            onChanged();
          }}
          onClose={() => setPdfEditing(null)}
        />
      )}
    </div>
  );
}
