// «Разметка PDF»: a statement PDF no saved layout fits, drawn from its words; the user marks
// on the page where each column runs and where the statement prints its figures, and sees,
// read live by the program, what it would store and how far it can be checked. Saved once per
// layout, then the next statements of that layout load by themselves.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { api } from '../client/api';
import { errorText } from '../client/errorText';
import type { FileImportChoice } from '../client/fileRecords';
import type { FilePreview, FileProfile, FileProfileLabels, ImportReply } from '../client/records';
import { isNewContract } from '../bank/replies';
import { Button } from '../components/Button';
import { Input, Select } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { maskedFigures, usePrivate } from '../components/privacy';
import { SegmentedControl } from '../components/SegmentedControl';
import { MappingFooter } from './MappingFooter';
import { MappingPreview, type BalancesText } from './MappingPreview';
import { ReadingOptions, StatusChoice, ValueChoice } from './MappingOptions';
import { MAX_DISTINCT, mappingGaps, typedMoney, walkedRole, type Role, type TakenRole } from './mapping';
import { columnTitle, PdfPage } from './PdfPage';
import { importKept, previewKept, type KeptFile } from './keptFile';
import {
  addEdge, addEdgeInWidest, columnOf, columnsAfterAdd, columnsAfterRemove, guessHeaderLine, headerLinesOf, labelFromWord, labelKeys,
  emptyPdfProfile, labelValue, lineStartFromWord, MAX_LABEL, moveEdge, pageLines, pdfGaps, pdfProfileFor, pdfTotalsFailed, placeEdge, removeEdge, savedHeaderLine, withEdges,
  type LabelKey, type PageLine,
} from './pdfLayout';

export const pdfMappingTitle = 'Разметка PDF';

export interface PdfMappingProps {
  file: File;
  preview: FilePreview;
  // A saved layout opened again on a file of its own; null for a new one.
  initial: FileProfile | null;
  onImported: (reply: ImportReply, choice: FileImportChoice) => void;
  onClose: () => void;
}

type Shown = 'first' | 'second' | 'last';
// What a click on a word picks: a label's text, or the start of a line to end or pass over.
type Picking = { kind: 'label'; key: LabelKey } | { kind: 'end' } | { kind: 'skip' } | null;

const previewKey = (p: FileProfile) => JSON.stringify({ ...p, name: '', bank: '' });

const shownPages: ReadonlyArray<{ value: Shown; label: string }> = [
  { value: 'first', label: 'Первая' },
  { value: 'second', label: 'Вторая' },
  { value: 'last', label: 'Последняя' },
];

// A refusal that names a page and quotes a line's start goes beside that line.
export function problemLines(problems: ReadonlyArray<string>, page: number, lines: ReadonlyArray<PageLine>): Map<number, string> {
  const out = new Map<number, string>();
  for (const p of problems) {
    const m = /на странице (\d+)(.*?)[:\s]*«([^»]+)»/u.exec(p);
    if (!m || Number(m[1]) - 1 !== page) continue;
    const quoted = m[3]!.trim();
    const at = lines.findIndex((l) => l.text.startsWith(quoted) || quoted.startsWith(l.text));
    if (at >= 0) out.set(at, m[2]!.trim().replace(/^строка\s+/u, 'строка ') || p);
  }
  return out;
}

const textList = (text: string) => text.split('\n').map((t) => t.trim()).filter((t) => t !== '').slice(0, 100);

// The texts a column holds in the lines below the header, as the choices of a direction list them.
function columnTexts(lines: ReadonlyArray<PageLine>, edges: ReadonlyArray<number>, column: number | null | undefined): string[] {
  if (column == null) return [];
  const seen = new Set<string>();
  for (const line of lines) {
    const text = line.words.filter((w) => columnOf(edges, w) === column).map((w) => w.text).join(' ');
    if (text !== '') seen.add(text);
    if (seen.size >= MAX_DISTINCT) break;
  }
  return [...seen];
}

export function PdfMapping({ file, preview, initial, onImported, onClose }: PdfMappingProps) {
  const pages = preview.pages ?? [];
  const words = preview.words ?? [];
  const pageNumbers = useMemo(() => [...new Set(words.map((w) => w.page))].sort((a, b) => a - b), [words]);
  const linesOf = useMemo(() => new Map(pageNumbers.map((p) => [p, pageLines(words, p)])), [words, pageNumbers]);
  const first = linesOf.get(pageNumbers[0] ?? 0) ?? [];
  const allLines = useMemo(() => pageNumbers.flatMap((p) => linesOf.get(p) ?? []), [linesOf, pageNumbers]);
  const box = (page: number) => pages.find((p) => p.page === page);
  const width = box(pageNumbers[0] ?? 0)?.width ?? 595;

  const [headerLine, setHeaderLine] = useState(() => (initial ? savedHeaderLine(first, initial) : guessHeaderLine(first)));
  const [profile, setProfile] = useState<FileProfile>(() => initial ?? pdfProfileFor(emptyPdfProfile(), first, guessHeaderLine(first), 1, width));
  const [shown, setShown] = useState<Shown>('first');
  const [picking, setPicking] = useState<Picking>(null);
  const [read, setRead] = useState<FilePreview | null>(preview.statement ? preview : null);
  const [reading, setReading] = useState(false);
  const [readError, setReadError] = useState<unknown>(null);
  const [balances, setBalances] = useState<BalancesText>({ opening: '', closing: '' });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [asNew, setAsNew] = useState(false);
  const asked = useRef(0);
  const saved = useRef<string | null>(null);
  const taken = useRef<TakenRole | null>(null);
  // The file is sent whole once; every later reading and the import name it by its key.
  const kept = useRef<KeptFile>({ file, key: preview.file || null });
  if (kept.current.file !== file) kept.current = { file, key: null };
  const hidden = usePrivate();

  const change = (next: Partial<FileProfile>) => setProfile((p) => ({ ...p, ...next }));
  const edges = profile.bands?.filter((x): x is number => x !== null) ?? [];
  const headerOf = (at: number, count: number) => headerLinesOf(first, at, count);
  const header = headerOf(headerLine, profile.header_lines ?? 1);
  const key = previewKey(profile);

  useEffect(() => {
    const n = ++asked.current;
    const sent = profile;
    setReading(true);
    const timer = setTimeout(() => {
      previewKept(kept.current, { ...sent, name: sent.name.trim() || file.name, bank: sent.bank.trim() || 'Банк из файла' }).then(
        (answer) => {
          if (n !== asked.current) return;
          setRead(answer);
          setReadError(null);
          setReading(false);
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

  const pageNumber = shown === 'first' ? pageNumbers[0] : shown === 'second' ? pageNumbers[1] : pageNumbers[pageNumbers.length - 1];
  const page = pageNumber ?? 0;
  const lines = linesOf.get(page) ?? [];
  const pageBox = box(page);
  const isFirst = page === pageNumbers[0];
  const problems = read?.problems ?? [];
  const onPage = useMemo(() => problemLines(problems, page, lines), [problems, page, lines]);
  const headerSet = useMemo(
    () => new Set(isFirst ? header.map((l) => first.indexOf(l)) : []),
    [isFirst, header, first],
  );

  const gaps = [...mappingGaps(profile), ...pdfGaps(profile)];
  if (asNew && initial && profile.name.trim() === initial.name.trim()) gaps.push('Дайте разметке новое название');
  const statement = read?.statement ?? null;
  const unchecked = statement !== null && (statement.level === null || statement.level === 'none');
  const opening = typedMoney(balances.opening);
  const closing = typedMoney(balances.closing);
  const badBalances = {
    opening: balances.opening.trim() !== '' && opening === null,
    closing: balances.closing.trim() !== '' && closing === null,
  };
  const typed = unchecked && opening !== null && closing !== null ? { opening, closing } : null;
  const halfTyped = unchecked && !typed && (balances.opening.trim() !== '' || balances.closing.trim() !== '');
  const settled = !reading && read !== null && readError === null && statement !== null;
  const canSave = !busy && settled && gaps.length === 0 && problems.length === 0 && !halfTyped;
  const canAccept = !busy && settled && gaps.length === 0 && pdfTotalsFailed(profile, problems);

  const chooseHeader = (at: number, count: number) => {
    taken.current = null;
    setHeaderLine(at);
    setProfile((p) => pdfProfileFor(p, first, at, count, width));
  };
  const setEdges = (next: number[], columns = profile.columns) => change(withEdges(profile, header, next, columns));
  const onAddEdge = (x: number) => {
    const next = addEdge(edges, x, width);
    if (next.length !== edges.length) setEdges(next, columnsAfterAdd(profile.columns, edges, next));
  };
  const onAddWidest = () => {
    const next = addEdgeInWidest(edges, width);
    if (next.length !== edges.length) setEdges(next, columnsAfterAdd(profile.columns, edges, next));
  };
  const onRemoveEdge = (index: number) => {
    const next = removeEdge(edges, index);
    if (next.length !== edges.length) setEdges(next, columnsAfterRemove(profile.columns, index, edges.length));
  };
  const onRole = (column: number, role: Role) => {
    const moved = walkedRole(profile.columns, taken.current, column, role);
    taken.current = moved.taken;
    change({ columns: moved.columns });
  };
  const labels = profile.labels ?? {};
  const setLabel = (k: LabelKey, text: string) => {
    const next: FileProfileLabels = { ...labels, [k]: text.trim() === '' ? null : text.slice(0, MAX_LABEL) };
    change({ labels: next });
  };
  const onWord = (at: number, word: number) => {
    const line = lines[at];
    if (!line) return;
    if (picking === null) {
      // A word of another line of the first page makes that line the header.
      if (isFirst && at !== headerLine) chooseHeader(at, profile.header_lines ?? 1);
      return;
    }
    if (picking.kind === 'label') setLabel(picking.key, labelFromWord(line, word));
    else {
      const listKey = picking.kind === 'end' ? 'end' : 'skip_lines';
      const text = lineStartFromWord(line, word);
      const list = profile[listKey] ?? [];
      if (!list.includes(text)) change({ [listKey]: [...list, text].slice(0, 100) });
    }
    setPicking(null);
  };

  const submit = async (accept: boolean) => {
    setBusy(true);
    setError(null);
    setConfirming(false);
    try {
      const toSave: FileProfile = { ...profile, name: profile.name.trim(), bank: profile.bank.trim() };
      delete toSave.signature;
      const text = JSON.stringify(toSave);
      let name = toSave.name;
      if (saved.current !== text) {
        name = (await api.fileProfileSave(toSave)).name;
        saved.current = text;
      }
      const choice: FileImportChoice = { profile: name, balances: typed, accept_unchecked: accept };
      const reply = await importKept(kept.current, choice);
      if (reply.ok || isNewContract(reply)) {
        onImported(reply, choice);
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

  const pickButton = (what: Exclude<Picking, null>, name: string) => {
    const on = picking !== null && picking.kind === what.kind && (what.kind !== 'label' || (picking.kind === 'label' && picking.key === what.key));
    return (
      <Button size="sm" variant="ghost" aria-pressed={on} aria-label={`${name}: выбрать слово на странице`} onClick={() => setPicking(on ? null : what)}>
        {on ? 'Щёлкните слово…' : 'На странице'}
      </Button>
    );
  };
  const lineText = (l: PageLine) => {
    const t = l.text.length > 90 ? `${l.text.slice(0, 90)}…` : l.text;
    return hidden ? maskedFigures(t) : t;
  };
  const body = allLines.slice(allLines.indexOf(header[header.length - 1] ?? first[0]!) + 1);
  const currency = statement?.currency ?? profile.currency ?? 'RUB';
  const accountTyped = profile.columns.account == null && !labels.account;

  return (
    <Dialog
      open
      wide
      onOpenChange={(open) => !open && onClose()}
      title={pdfMappingTitle}
      description={`${hidden ? maskedFigures(file.name) : file.name}: отметьте на странице заголовок таблицы, границы столбцов и подписи итогов. Разметка сохранится, и следующие такие выписки загрузятся сами.`}
    >
      <form
        class="mapping pdf-mapping"
        onSubmit={(e) => {
          e.preventDefault();
          if (canSave) void submit(false);
        }}
      >
        <div class="mapping-options">
          <Field label="Строка заголовка">
            <Select value={String(headerLine)} onChange={(e) => chooseHeader(Number(e.currentTarget.value), profile.header_lines ?? 1)}>
              {first.slice(0, 60).map((l, i) => <option key={i} value={String(i)}>{`${i + 1}: ${lineText(l)}`}</option>)}
            </Select>
          </Field>
          <Field label="Строк в заголовке">
            <Select value={String(profile.header_lines ?? 1)} onChange={(e) => chooseHeader(headerLine, Number(e.currentTarget.value))}>
              {[1, 2, 3].map((n) => <option key={n} value={String(n)}>{n}</option>)}
            </Select>
          </Field>
        </div>
        <ReadingOptions profile={profile} sheets={[]} onChange={change} />
        <div class="pdf-tools">
          <SegmentedControl
            label="Страница"
            value={shown}
            onChange={setShown}
            choices={shownPages.filter((c) => c.value === 'first' || (c.value === 'last' ? pageNumbers.length > 1 : pageNumbers.length > 2))}
          />
          <Button size="sm" onClick={onAddWidest} disabled={edges.length >= 33}>Добавить границу</Button>
          <p class="mapping-note">
            Щелчок между столбцами добавляет границу; стрелки двигают выбранную границу на 1 пт, с Shift — на 10 пт, Delete её убирает.
            Щелчок по слову делает его строку заголовком.
          </p>
        </div>
        {readError !== null && <p class="mapping-error" role="alert">{errorText(readError)}</p>}
        <div class="pdf-page-box" role="region" aria-label={`Страница ${page + 1} из ${pages.length}`}>
          <PdfPage
            width={pageBox?.width ?? width}
            height={pageBox?.height ?? 842}
            lines={lines}
            edges={edges}
            columns={profile.columns}
            header={profile.header}
            headerLines={headerSet}
            lineProblems={onPage}
            picking={picking !== null}
            onRole={onRole}
            onAddEdge={onAddEdge}
            onMoveEdge={(i, by) => setEdges(moveEdge(edges, i, by, width))}
            onPlaceEdge={(i, x) => setEdges(placeEdge(edges, i, x, width))}
            onRemoveEdge={onRemoveEdge}
            onWord={onWord}
          />
        </div>
        <div class="mapping-sides">
          {profile.columns.direction != null && (
            <ValueChoice
              legend={`Значения «${columnTitle(profile.header, profile.columns.direction, hidden)}», означающие списание`}
              values={columnTexts(body, edges, profile.columns.direction)}
              chosen={profile.outgoing}
              onChange={(outgoing) => change({ outgoing })}
            />
          )}
          {profile.columns.status != null && (
            <StatusChoice values={columnTexts(body, edges, profile.columns.status)} profile={profile} onChange={change} />
          )}
        </div>
        <fieldset class="pdf-labels">
          <legend class="field-label">Подписи в выписке: значение стоит после подписи</legend>
          <div class="pdf-labels-grid">
          {labelKeys.map(({ key: k, label }) => {
            const text = labels[k] ?? '';
            const value = text === '' ? null : labelValue(allLines, k, text);
            return (
              <div key={k} class="pdf-label">
                <Field label={label}>
                  <Input value={text} maxLength={MAX_LABEL} placeholder="подпись" onInput={(e) => setLabel(k, e.currentTarget.value)} />
                </Field>
                {pickButton({ kind: 'label', key: k }, label)}
                {text !== '' && (
                  <span class={value === null ? 'pdf-label-value pdf-label-missing' : 'pdf-label-value'}>
                    {value === null ? 'не найдено' : <span class="num">{value}</span>}
                  </span>
                )}
              </div>
            );
          })}
          <div class="pdf-label pdf-label-list">
            <Field label="Конец таблицы (строка начинается с…)">
              <textarea class="input pdf-lines-input" rows={2} value={(profile.end ?? []).join('\n')} onInput={(e) => change({ end: textList(e.currentTarget.value) })} />
            </Field>
            {pickButton({ kind: 'end' }, 'Конец таблицы')}
          </div>
          <div class="pdf-label pdf-label-list">
            <Field label="Пропускать строки (начинаются с…)">
              <textarea class="input pdf-lines-input" rows={2} value={(profile.skip_lines ?? []).join('\n')} onInput={(e) => change({ skip_lines: textList(e.currentTarget.value) })} />
            </Field>
            {pickButton({ kind: 'skip' }, 'Пропускать строки')}
          </div>
          </div>
        </fieldset>
        <div class="mapping-names">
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
            <Input value={profile.bank} maxLength={200} placeholder="например, Банк «Север»" onInput={(e) => change({ bank: e.currentTarget.value })} />
          </Field>
          <Field label="Название разметки">
            <Input value={profile.name} maxLength={200} placeholder="например, Север, карта" onInput={(e) => change({ name: e.currentTarget.value })} />
          </Field>
        </div>
        <div class="mapping-result-row">
          <div class="mapping-result" aria-live="polite" aria-busy={reading}>
            {reading && <p class="mapping-reading">Читаю файл по разметке…</p>}
            {statement && (
              <MappingPreview statement={statement} currency={currency} balances={balances} onBalances={setBalances} badBalances={badBalances} />
            )}
          </div>
          {accountTyped && (
            <div class="mapping-account">
              <Field label="Номер счёта (в файле его нет)">
                <Input
                  class="sensitive"
                  value={profile.account_number ?? ''}
                  placeholder="20 цифр"
                  onInput={(e) => change({ account_number: e.currentTarget.value.trim() === '' ? null : e.currentTarget.value.trim() })}
                />
              </Field>
            </div>
          )}
        </div>
        <MappingFooter
          gaps={gaps}
          problems={problems}
          error={error}
          confirming={confirming}
          onConfirming={setConfirming}
          canAccept={canAccept}
          canSave={canSave}
          submitText={'Сохранить разметку и загрузить'}
          onAccept={() => void submit(true)}
          onClose={onClose}
        />
      </form>
    </Dialog>
  );
}
