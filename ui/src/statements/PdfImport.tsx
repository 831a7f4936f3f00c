// Statement files dropped or chosen: sent one at a time, each answer on its own line.
import type { ComponentChildren } from 'preact';
import { useRef, useState } from 'preact/hooks';
import { api } from '../client/api';
import type { AccountRow, ImportReply } from '../client/records';
import { Button } from '../components/Button';
import { FileDropZone } from '../components/FileDropZone';
import { Tooltip } from '../components/tooltip';
import { NewContractDialog } from './NewContractDialog';
import { errorReply, isNewContract } from '../bank/replies';
import { ReplyRow } from './ReplyRow';

export interface PdfImportProps {
  accounts: ReadonlyArray<AccountRow>;
  // Something was loaded: the books changed.
  onImported: () => void;
  // Shown under the list once some file of the batch was loaded.
  next?: ComponentChildren;
}

export function PdfImport({ accounts, onImported, next }: PdfImportProps) {
  const [busy, setBusy] = useState(false);
  const [replies, setReplies] = useState<ImportReply[]>([]);
  // The line whose new contract the dialog is about.
  const [dialogLine, setDialogLine] = useState<number | null>(null);
  // Set at once, before the busy flag reaches the drop zone.
  const running = useRef(false);
  const latest = useRef(onImported);
  latest.current = onImported;

  const run = async (files: File[]) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setDialogLine(null);
    const got: ImportReply[] = [];
    for (const file of files) {
      let reply: ImportReply;
      try {
        reply = await api.importPdf(file);
      } catch (e) {
        reply = errorReply(file.name, e);
      }
      got.push(reply);
      setReplies([...got]);
    }
    running.current = false;
    setBusy(false);
    if (got.some((r) => r.ok)) latest.current();
    const first = got.findIndex(isNewContract);
    if (first >= 0) setDialogLine(first);
  };

  // The line keeps the name it showed; a new batch may have replaced the list meanwhile.
  const adopted = (line: ImportReply, answer: ImportReply) => {
    setReplies((rs) => rs.map((r) => (r === line ? { ...answer, file: r.file } : r)));
    setDialogLine(null);
    latest.current();
  };

  const open = dialogLine === null ? undefined : replies[dialogLine];
  return (
    <div class="pdf-import">
      <FileDropZone
        accept="application/pdf,.pdf"
        onFiles={(files) => void run(files)}
        busy={busy}
        title={busy ? 'Загружаю…' : 'Перетащите сюда PDF-выписки'}
        action="Выбрать PDF"
        hint="Сверка с итогами банка до копейки; не сошлась — во входящих"
      />
      {replies.length > 0 && (
        <div class="reply-list">
          {replies.map((reply, i) => (
            <ReplyRow
              key={i}
              reply={reply}
              action={isNewContract(reply) && (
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
      {next !== undefined && replies.some((r) => r.ok) && <div class="pdf-import-next">{next}</div>}
      {open && isNewContract(open) && (
        <NewContractDialog
          key={dialogLine}
          reply={open}
          accounts={accounts}
          onAdopted={(answer) => adopted(open, answer)}
          onClose={() => setDialogLine(null)}
        />
      )}
    </div>
  );
}
