// «Разметка файла»: what each column of a table file is, read live by the program, with what
// the file would store and how far it can be checked; saved once per layout, then loaded.
// Opened from the directory without a file, it edits a saved mapping alone.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { api } from '../client/api';
import { errorText } from '../client/errorText';
import type { FileImportChoice } from '../client/fileRecords';
import type { FilePreview, FileProfile, ImportReply } from '../client/records';
import { isNewContract } from '../bank/replies';
import { Input } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { maskedFigures, usePrivate } from '../components/privacy';
import { MappingFooter } from './MappingFooter';
import { MappingPreview, type BalancesText } from './MappingPreview';
import { ReadingOptions, StatusChoice, TotalsChoice, ValueChoice } from './MappingOptions';
import { columnName, MappingTable } from './MappingTable';
import { importKept, previewKept, type KeptFile } from './keptFile';
import {
  distinctValues, draftProfile, mappingGaps, totalsFailed, typedMoney, walkedRole, withHeaderRow, type Role, type TakenRole,
} from './mapping';

export const mappingTitle = 'Разметка файла';

export interface FileMappingProps {
  // The file being loaded and its first reading; both null for a saved mapping edited alone.
  file: File | null;
  preview: FilePreview | null;
  initial: FileProfile;
  // The file was loaded, or waits in the inbox for its account.
  onImported?: (reply: ImportReply, choice: FileImportChoice) => void;
  onSaved?: (profile: FileProfile) => void;
  onClose: () => void;
}

const readingKey = (p: FileProfile) => JSON.stringify([p.encoding, p.delimiter, p.sheet ?? null]);
// Everything the program reads the file by; the names change nothing it shows.
const previewKey = (p: FileProfile) => JSON.stringify({ ...p, name: '', bank: '' });

// The problems that name a column by its header's words go beside that column.
function problemsByColumn(problems: ReadonlyArray<string>, header: ReadonlyArray<string>): Map<number, string[]> {
  const out = new Map<number, string[]>();
  header.forEach((h, c) => {
    const name = h.trim();
    if (name === '') return;
    const hits = problems.filter((p) => p.includes(`«${name}»`) || p.includes(`"${name}"`));
    if (hits.length > 0) out.set(c, hits);
  });
  return out;
}

// The problems that name a row of the table as it is numbered on screen go beside that row.
export function problemsByRow(problems: ReadonlyArray<string>, rowCount: number): Map<number, string[]> {
  const out = new Map<number, string[]>();
  for (const p of problems) {
    for (const m of p.matchAll(/строк[аеиу]\s+(\d{1,7})/gu)) {
      const r = Number(m[1]) - 1;
      if (r >= 0 && r < rowCount) out.set(r, [...(out.get(r) ?? []), p]);
    }
  }
  return out;
}

export function FileMapping({ file, preview, initial, onImported, onSaved, onClose }: FileMappingProps) {
  const [profile, setProfile] = useState<FileProfile>(initial);
  const [read, setRead] = useState<FilePreview | null>(preview);
  const [reading, setReading] = useState(false);
  const [readError, setReadError] = useState<unknown>(null);
  const [balances, setBalances] = useState<BalancesText>({ opening: '', closing: '' });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  // A mapping a statement was loaded by keeps its fingerprints: it is saved under a new name.
  const [asNew, setAsNew] = useState(false);
  const asked = useRef(0);
  const lastReading = useRef(readingKey(initial));
  // The mapping as it was last saved here, so that a retry does not save it again.
  const saved = useRef<string | null>(null);
  // The role the last walked select took from another column, given back if it moves on.
  const taken = useRef<TakenRole | null>(null);
  // The file is sent whole once; every later reading and the import name it by its key.
  const kept = useRef<KeptFile | null>(file ? { file, key: preview?.file || null } : null);
  if (file && kept.current?.file !== file) kept.current = { file, key: null };

  const change = (next: Partial<FileProfile>) => setProfile((p) => ({ ...p, ...next }));
  const hidden = usePrivate();
  const key = previewKey(profile);

  useEffect(() => {
    if (!file) return;
    const n = ++asked.current;
    const sent = profile;
    setReading(true);
    const timer = setTimeout(() => {
      previewKept(kept.current!, { ...sent, name: sent.name.trim() || file.name, bank: sent.bank.trim() || 'Банк из файла' }).then(
        (answer) => {
          if (n !== asked.current) return;
          setRead(answer);
          setReadError(null);
          setReading(false);
          // Read in another encoding, by another delimiter or from another sheet, the rows are
          // new: the header and the roles are found again.
          const k = readingKey(sent);
          if (k !== lastReading.current) {
            lastReading.current = k;
            const fresh = draftProfile(answer);
            taken.current = null;
            setProfile((p) => withHeaderRow(p, answer.rows, fresh.header_row));
          }
        },
        (e) => {
          if (n !== asked.current) return;
          setReadError(e);
          setReading(false);
        },
      );
    }, 300);
    return () => clearTimeout(timer);
  }, [file, key]);

  const rows = read?.rows ?? [];
  const header = file ? (rows[profile.header_row] ?? []).map((c) => c.trim()) : profile.header;
  const problems = file ? read?.problems ?? [] : [];
  const byColumn = useMemo(() => problemsByColumn(problems, header), [problems, header]);
  const byRow = useMemo(() => problemsByRow(problems, rows.length), [problems, rows.length]);
  const gaps = mappingGaps(profile);
  if (asNew && profile.name.trim() === initial.name.trim()) gaps.push('Дайте разметке новое название');
  const statement = file ? read?.statement ?? null : null;
  const unchecked = statement !== null && (statement.level === null || statement.level === 'none');
  const opening = typedMoney(balances.opening);
  const closing = typedMoney(balances.closing);
  const badBalances = {
    opening: balances.opening.trim() !== '' && opening === null,
    closing: balances.closing.trim() !== '' && closing === null,
  };
  const typed = unchecked && opening !== null && closing !== null ? { opening, closing } : null;
  const halfTyped = unchecked && !typed && (balances.opening.trim() !== '' || balances.closing.trim() !== '');
  const settled = !file || (!reading && read !== null && readError === null && statement !== null);
  const canSave = !busy && settled && gaps.length === 0 && problems.length === 0 && !halfTyped;
  const canAccept = file !== null && !busy && settled && gaps.length === 0 && totalsFailed(profile, problems);

  const onRole = (column: number, role: Role) => {
    const moved = walkedRole(profile.columns, taken.current, column, role);
    taken.current = moved.taken;
    change({ columns: moved.columns });
  };
  const onHeaderRow = (row: number) => {
    if (row === profile.header_row) return;
    // New columns: no role is held for another column any more.
    taken.current = null;
    setProfile((p) => withHeaderRow(p, rows, row));
  };

  const submit = async (accept: boolean) => {
    setBusy(true);
    setError(null);
    setConfirming(false);
    try {
      // The signature is the program's to make.
      const toSave: FileProfile = { ...profile, name: profile.name.trim(), bank: profile.bank.trim(), header };
      delete toSave.signature;
      if (!file) {
        onSaved?.(await api.fileProfileSave(toSave));
        return;
      }
      const text = JSON.stringify(toSave);
      let name = toSave.name;
      if (saved.current !== text) {
        name = (await api.fileProfileSave(toSave)).name;
        saved.current = text;
      }
      const choice: FileImportChoice = { profile: name, balances: typed, accept_unchecked: accept };
      const reply = await importKept(kept.current!, choice);
      if (reply.ok || isNewContract(reply)) {
        onImported?.(reply, choice);
        return;
      }
      setError(reply.message);
    } catch (e) {
      const text = errorText(e);
      if (text.includes('разметка уже использована')) setAsNew(true);
      setError(text);
    }
    setBusy(false);
  };

  // A file that names no account is asked for the number as a whole, beside what it would
  // store; a saved mapping edited alone keeps it among its names.
  const numberField = profile.columns.account == null && (
    <Field label="Номер счёта (в файле его нет)">
      <Input
        class="sensitive"
        value={profile.account_number ?? ''}
        placeholder="20 цифр"
        onInput={(e) => change({ account_number: e.currentTarget.value.trim() === '' ? null : e.currentTarget.value.trim() })}
      />
    </Field>
  );

  const values = (column: number | null | undefined) => (file ? distinctValues(rows, profile.header_row, column) : []);
  const currency = statement?.currency ?? profile.currency ?? 'RUB';
  const submitText = file ? 'Сохранить разметку и загрузить' : asNew ? 'Сохранить как новую' : 'Сохранить разметку';

  return (
    <Dialog
      open
      wide
      onOpenChange={(open) => !open && onClose()}
      title={mappingTitle}
      description={file ? `${hidden ? maskedFigures(file.name) : file.name}: что значит каждый столбец. Разметка сохранится, и следующие такие файлы загрузятся сами.` : initial.name}
    >
      <form
        class="mapping"
        onSubmit={(e) => {
          e.preventDefault();
          if (canSave) void submit(false);
        }}
      >
        <ReadingOptions profile={profile} sheets={read?.sheets ?? []} onChange={change} />
        {readError !== null && <p class="mapping-error" role="alert">{errorText(readError)}</p>}
        <MappingTable
          rows={rows}
          header={header}
          headerRow={profile.header_row}
          columns={profile.columns}
          columnProblems={byColumn}
          rowProblems={byRow}
          onHeaderRow={file ? onHeaderRow : null}
          onRole={onRole}
        />
        {file && <p class="mapping-note">Выберите строку заголовка (строки выше — шапка файла) и роль каждого столбца; столбцов «Описание» может быть несколько.</p>}
        <div class="mapping-sides">
          {profile.columns.direction != null && (
            <ValueChoice
              legend={`Значения «${columnName(header, profile.columns.direction!, hidden)}», означающие списание`}
              values={values(profile.columns.direction)}
              chosen={profile.outgoing}
              onChange={(outgoing) => change({ outgoing })}
            />
          )}
          {profile.columns.status != null && (
            <StatusChoice values={values(profile.columns.status)} profile={profile} onChange={change} />
          )}
          {file && <TotalsChoice rows={rows} profile={profile} onChange={change} />}
        </div>
        <div class="mapping-names">
          {!file && numberField}
          {profile.columns.currency == null && (
            <Field label="Валюта счёта">
              <Input
                value={profile.currency ?? ''}
                placeholder="RUB"
                maxLength={3}
                onInput={(e) => change({ currency: e.currentTarget.value.trim() === '' ? null : e.currentTarget.value.trim().toUpperCase() })}
              />
            </Field>
          )}
          <Field label="Как называется банк">
            <Input value={profile.bank} maxLength={200} placeholder="например, ВТБ" onInput={(e) => change({ bank: e.currentTarget.value })} />
          </Field>
          <Field label="Название разметки">
            <Input value={profile.name} maxLength={200} placeholder="например, ВТБ, карта" onInput={(e) => change({ name: e.currentTarget.value })} />
          </Field>
        </div>
        {file && (
          <div class="mapping-result-row">
            <div class="mapping-result" aria-live="polite" aria-busy={reading}>
              {reading && <p class="mapping-reading">Читаю файл по разметке…</p>}
              {statement && (
                <MappingPreview
                  statement={statement}
                  currency={currency}
                  balances={balances}
                  onBalances={setBalances}
                  badBalances={badBalances}
                />
              )}
            </div>
            {numberField && <div class="mapping-account">{numberField}</div>}
          </div>
        )}
        <MappingFooter
          gaps={gaps}
          problems={problems}
          error={error}
          confirming={confirming}
          onConfirming={setConfirming}
          canAccept={canAccept}
          canSave={canSave}
          submitText={submitText}
          onAccept={() => void submit(true)}
          onClose={onClose}
        />
      </form>
    </Dialog>
  );
}
