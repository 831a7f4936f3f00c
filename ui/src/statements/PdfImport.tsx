// Statement files dropped or chosen: sent one at a time, each answer on its own line. A table
// file no saved mapping fits stops the queue at «Разметка файла» (a PDF at «Разметка PDF»)
// until it is mapped or left.
import type { ComponentChildren } from 'preact';
import { useRef, useState } from 'preact/hooks';
import { api } from '../client/api';
import type { FileImportChoice } from '../client/fileRecords';
import type { AccountRow, FilePreview, FileProfile, ImportReply } from '../client/records';
import { Button } from '../components/Button';
import { FileDropZone } from '../components/FileDropZone';
import { Tooltip } from '../components/tooltip';
import { NewContractDialog } from './NewContractDialog';
import { errorReply, isNewContract } from '../bank/replies';
import { ReplyRow } from './ReplyRow';
import { FileMapping } from './FileMapping';
import { draftProfile } from './mapping';
import { PdfMapping } from './PdfMapping';
import { importKept } from './keptFile';
import { ProfileChoice } from './ProfileChoice';

// What the drop zone and the file dialog take; any other file is still sent, and the program
// refuses it by what it holds.
export const statementFileKinds = 'application/pdf,.pdf,.csv,.txt,.xlsx,.ofx,.qfx';

// One line of the list: the reply, the mapping and balances its file went with (an adoption
// sends them again), and the saved mapping that read it.
export interface ImportLine {
  reply: ImportReply;
  choice: FileImportChoice;
  via: string | null;
}

// A question the queue waits on: a mapping for a file none fits, or which of several.
type Ask =
  | { kind: 'mapping' | 'pdf'; file: File; preview: FilePreview; done: (line: ImportLine | null) => void }
  | { kind: 'choice'; file: File; names: string[]; profiles: FileProfile[]; done: (name: string | null) => void };

const tableFormats = ['csv', 'xlsx'];

// Files whose names say they are tables or exchange files are first read as such.
export function namedAsTable(name: string): boolean {
  return /\.(csv|txt|xlsx|ofx|qfx)$/iu.test(name);
}

// The program's refusals of a table file that no saved mapping, or more than one, fits.
export function wantsMapping(reply: ImportReply): boolean {
  return !reply.ok && /нет разметки столбцов|подходят несколько разметок/u.test(reply.message);
}

export const notMappedText = 'разметка не сохранена — файл не загружен';

export interface PdfImportProps {
  accounts: ReadonlyArray<AccountRow>;
  // Something was loaded: the books changed.
  onImported: () => void;
  // Shown under the list once some file of the batch was loaded.
  next?: ComponentChildren;
}

export function PdfImport({ accounts, onImported, next }: PdfImportProps) {
  const [busy, setBusy] = useState(false);
  const [lines, setLines] = useState<ImportLine[]>([]);
  const [asking, setAsking] = useState<Ask | null>(null);
  // The line whose new contract the dialog is about.
  const [dialogLine, setDialogLine] = useState<number | null>(null);
  // Set at once, before the busy flag reaches the drop zone.
  const running = useRef(false);
  const latest = useRef(onImported);
  latest.current = onImported;

  // The saved mappings, read once a batch needs them.
  let saved: Promise<FileProfile[]> | null = null;
  const profiles = () => (saved ??= api.fileProfiles().catch(() => []));
  const bankOf = async (name: string) => (await profiles()).find((p) => p.name === name)?.bank ?? name;

  const importOther = async (file: File): Promise<ImportLine> => {
    if (!namedAsTable(file.name)) {
      // Sent as it is: the program reads what it holds, and says when it is a table no
      // mapping fits.
      const reply = await api.importPdf(file, {});
      if (!wantsMapping(reply)) return { reply, choice: {}, via: null };
    }
    let preview: FilePreview;
    try {
      preview = await api.filePreview(file, null);
    } catch {
      // A file the program cannot read as a table: its import says why.
      return { reply: await api.importPdf(file, {}), choice: {}, via: null };
    }
    // A PDF of no bank the program reads by itself is mapped on its page.
    const onPage = preview.format === 'pdf' && preview.bank == null && (preview.words?.length ?? 0) > 0;
    if (!onPage && !tableFormats.includes(preview.format)) return { reply: await api.importPdf(file, {}), choice: {}, via: null };
    let name: string | null = preview.profiles.length === 1 ? preview.profiles[0]! : null;
    if (preview.profiles.length > 1) {
      const all = await profiles();
      name = await new Promise<string | null>((done) =>
        setAsking({ kind: 'choice', file, names: preview.profiles, profiles: all, done }));
    } else if (name === null) {
      const mapped = await new Promise<ImportLine | null>((done) => setAsking({ kind: onPage ? 'pdf' : 'mapping', file, preview, done }));
      return mapped ?? { reply: errorReply(file.name, notMappedText), choice: {}, via: null };
    }
    if (name === null) return { reply: errorReply(file.name, notMappedText), choice: {}, via: null };
    const choice = { profile: name };
    // The bytes went with the preview: the import names the file by its key.
    const reply = await importKept({ file, key: preview.file || null }, choice);
    return { reply, choice, via: await bankOf(name) };
  };

  const run = async (files: File[]) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setDialogLine(null);
    const got: ImportLine[] = [];
    for (const file of files) {
      let line: ImportLine;
      try {
        line = await importOther(file);
      } catch (e) {
        line = { reply: errorReply(file.name, e), choice: {}, via: null };
      }
      setAsking(null);
      got.push(line);
      setLines([...got]);
    }
    running.current = false;
    setBusy(false);
    if (got.some((l) => l.reply.ok)) latest.current();
    const first = got.findIndex((l) => isNewContract(l.reply));
    if (first >= 0) setDialogLine(first);
  };

  // The line keeps the name it showed; a new batch may have replaced the list meanwhile.
  const adopted = (line: ImportLine, answer: ImportReply) => {
    setLines((ls) => ls.map((l) => (l === line ? { ...l, reply: { ...answer, file: l.reply.file } } : l)));
    setDialogLine(null);
    latest.current();
  };

  const open = dialogLine === null ? undefined : lines[dialogLine];
  return (
    <div class="pdf-import">
      <FileDropZone
        accept={statementFileKinds}
        onFiles={(files) => void run(files)}
        busy={busy}
        title={busy ? 'Загружаю…' : 'Перетащите сюда выписки'}
        action="Выбрать файлы"
        hint="PDF девяти банков; CSV, XLSX, OFX и 1С любого банка. Сверка до копейки: не сошлась — во входящих, не сверено — отмечено"
      />
      {lines.length > 0 && (
        <div class="reply-list">
          {lines.map((line, i) => (
            <ReplyRow
              key={i}
              reply={line.reply}
              via={line.via}
              action={isNewContract(line.reply) && (
                <Tooltip
                  title="Завести счёт"
                  text="Договора нет в справочнике: выписка ждёт во входящих. Скажите, новый это счёт или продолжение существующего."
                >
                  <Button size="sm" onClick={() => setDialogLine(i)}>Завести счёт</Button>
                </Tooltip>
              )}
            />
          ))}
        </div>
      )}
      {next !== undefined && lines.some((l) => l.reply.ok) && <div class="pdf-import-next">{next}</div>}
      {open && isNewContract(open.reply) && (
        <NewContractDialog
          key={dialogLine}
          reply={open.reply}
          choice={open.choice}
          accounts={accounts}
          onAdopted={(answer) => adopted(open, answer)}
          onClose={() => setDialogLine(null)}
        />
      )}
      {asking?.kind === 'mapping' && (
        <FileMapping
          file={asking.file}
          preview={asking.preview}
          initial={draftProfile(asking.preview)}
          onImported={(reply, choice) => asking.done({ reply, choice, via: null })}
          onClose={() => asking.done(null)}
        />
      )}
      {asking?.kind === 'pdf' && (
        <PdfMapping
          file={asking.file}
          preview={asking.preview}
          initial={null}
          onImported={(reply, choice) => asking.done({ reply, choice, via: null })}
          onClose={() => asking.done(null)}
        />
      )}
      {asking?.kind === 'choice' && (
        <ProfileChoice
          fileName={asking.file.name}
          names={asking.names}
          profiles={asking.profiles}
          onChoose={(name) => asking.done(name)}
          onClose={() => asking.done(null)}
        />
      )}
    </div>
  );
}
