// A PDF statement's layout as the screen edits it on the page: the page's lines made of its
// words, the header line, the edges that cut the table into columns, and the labels whose
// values the statement prints beside them. Positions are the page's own points.
import type { FileProfile, FileProfileColumns, FileProfileLabels, PreviewWord } from '../client/records';
import { emptyColumns, guessColumns, guessDateFormat, guessDecimalMark } from './mapping';

export interface PageWord {
  x0: number;
  x1: number;
  y: number;
  text: string;
}

export interface PageLine {
  page: number;
  y: number;
  words: PageWord[];
  text: string;
}

// Words whose tops lie this close stand on one line, however far apart.
const LINE_SLACK = 2.5;
// A gap narrower than this is a blank inside one header cell («Дата операции»).
const CELL_GAP = 6;
// The least width of a column an edge may leave.
export const MIN_COLUMN = 2;
export const MAX_EDGES = 33;

// The lines of one page, from the top, each left to right.
export function pageLines(words: ReadonlyArray<PreviewWord>, page: number): PageLine[] {
  const mine = words
    .filter((w) => w.page === page && w.x0 != null && w.x1 != null && w.y != null)
    .map((w) => ({ x0: w.x0!, x1: w.x1!, y: w.y!, text: w.text }))
    .sort((a, b) => a.y - b.y || a.x0 - b.x0);
  const lines: PageLine[] = [];
  for (const w of mine) {
    const last = lines[lines.length - 1];
    if (last && w.y - last.y <= LINE_SLACK) last.words.push(w);
    else lines.push({ page, y: w.y, words: [w], text: '' });
  }
  for (const line of lines) {
    line.words.sort((a, b) => a.x0 - b.x0);
    line.text = line.words.map((w) => w.text).join(' ');
  }
  return lines;
}

const dateTitle = /^(дата|date)/iu;
const amountTitle = /^(сумма|дебет|кредит|приход|расход|списан|поступл|зачисл|остаток|amount|debit|credit)/iu;
const datedText = /^\d{2}[./-]\d{2}[./-]\d{2,4}|^\d{4}-\d{2}-\d{2}/u;

// The header line: the first whose words hold a date's and an amount's column title, else
// the line above the first that starts with a date.
export function guessHeaderLine(lines: ReadonlyArray<PageLine>): number {
  const titled = lines.findIndex((l) => l.words.some((w) => dateTitle.test(w.text)) && l.words.some((w) => amountTitle.test(w.text)));
  if (titled >= 0) return titled;
  const dated = lines.findIndex((l) => datedText.test(l.words[0]?.text ?? ''));
  return dated > 0 ? dated - 1 : 0;
}

// A saved layout's header line on the page: the first whose cells, cut by the layout's edges,
// are the layout's header; else the guess.
export function savedHeaderLine(lines: ReadonlyArray<PageLine>, profile: FileProfile): number {
  const edges = profile.bands?.filter((x): x is number => x !== null) ?? [];
  const count = profile.header_lines ?? 1;
  const same = (cells: string[]) => cells.length === profile.header.length && cells.every((c, i) => c === profile.header[i]);
  const at = lines.findIndex((_, i) => same(headerCells(headerLinesOf(lines, i, count), edges)));
  return at >= 0 ? at : guessHeaderLine(lines);
}

// The lines the header is made of: `count` lines from `first`, on the page's list.
export function headerLinesOf(lines: ReadonlyArray<PageLine>, first: number, count: number): PageLine[] {
  return lines.slice(first, first + Math.max(1, Math.min(3, count)));
}

interface Span {
  x0: number;
  x1: number;
}

// The header's cells: its words' spans joined where a blank or an overlap parts them.
function headerSpans(header: ReadonlyArray<PageLine>): Span[] {
  const spans = header.flatMap((l) => l.words).map((w) => ({ x0: w.x0, x1: w.x1 })).sort((a, b) => a.x0 - b.x0);
  const out: Span[] = [];
  for (const s of spans) {
    const last = out[out.length - 1];
    if (last && s.x0 - last.x1 < CELL_GAP) last.x1 = Math.max(last.x1, s.x1);
    else out.push({ ...s });
  }
  return out;
}

// The first edges: one in each gap between the header's cells, where the lines below the
// header leave the widest clear run (a wrapped description or a right-aligned amount may
// reach into the gap), and the outer two just beyond the table's words.
export function edgesFromHeader(header: ReadonlyArray<PageLine>, below: ReadonlyArray<PageLine>, width: number): number[] {
  const cells = headerSpans(header);
  if (cells.length === 0) return [];
  const boxes = below.flatMap((l) => l.words);
  const inner: number[] = [];
  for (let i = 0; i + 1 < cells.length; i++) {
    inner.push(clearestPoint(cells[i]!.x1, cells[i + 1]!.x0, boxes));
  }
  // The table's words: those of the lines below that reach into the header's span.
  const span = { x0: cells[0]!.x0, x1: cells[cells.length - 1]!.x1 };
  const table = boxes.filter((b) => b.x1 > span.x0 && b.x0 < span.x1);
  const left = Math.min(span.x0, ...table.map((b) => b.x0)) - 2;
  const right = Math.max(span.x1, ...table.map((b) => b.x1)) + 2;
  return [round(Math.max(0, left)), ...inner.map(round), round(Math.min(width, right))];
}

// The middle of the widest run of [from, to] that no box covers; the gap's middle when
// every point is covered.
function clearestPoint(from: number, to: number, boxes: ReadonlyArray<Span>): number {
  const covering = boxes.filter((b) => b.x1 > from && b.x0 < to).sort((a, b) => a.x0 - b.x0);
  let best: Span | null = null;
  let at = from;
  for (const b of covering) {
    if (b.x0 > at && (!best || b.x0 - at > best.x1 - best.x0)) best = { x0: at, x1: b.x0 };
    at = Math.max(at, b.x1);
  }
  if (to > at && (!best || to - at > best.x1 - best.x0)) best = { x0: at, x1: to };
  return best ? (best.x0 + best.x1) / 2 : (from + to) / 2;
}

function round(x: number): number {
  return Math.round(x * 10) / 10;
}

// What the page draws of a line: its words, a word of signs alone («№», «₽», «—») or of one
// character («в», «1») joined to its near neighbour, so that each drawn piece reads as text. `word` is the
// index of the piece's word with letters or figures, which a click picks.
export interface DrawnPiece {
  x0: number;
  x1: number;
  text: string;
  word: number;
}

const noText = /^(?:[^\p{L}\p{N}]+|.)$/u;

export function drawnPieces(line: PageLine): DrawnPiece[] {
  const pieces: DrawnPiece[] = line.words.map((w, i) => ({ x0: w.x0, x1: w.x1, text: w.text, word: i }));
  const joined = (a: DrawnPiece, b: DrawnPiece): DrawnPiece => ({
    x0: a.x0, x1: Math.max(a.x1, b.x1), text: `${a.text} ${b.text}`, word: noText.test(a.text) ? b.word : a.word,
  });
  let i = 0;
  while (i < pieces.length) {
    const p = pieces[i]!;
    if (noText.test(p.text)) {
      const next = pieces[i + 1];
      if (next && next.x0 - p.x1 < CELL_GAP) {
        pieces.splice(i, 2, joined(p, next));
        continue;
      }
      const prev = pieces[i - 1];
      if (prev && p.x0 - prev.x1 < CELL_GAP) {
        pieces.splice(i - 1, 2, joined(prev, p));
        continue;
      }
    }
    i++;
  }
  return pieces;
}

// The column a word's middle lies in, as the program cuts a line; null outside the edges.
export function columnOf(edges: ReadonlyArray<number>, word: PageWord): number | null {
  const middle = (word.x0 + word.x1) / 2;
  if (edges.length < 2 || middle < edges[0]! || middle > edges[edges.length - 1]!) return null;
  let column = 0;
  while (column + 2 < edges.length && middle >= edges[column + 1]!) column++;
  return column;
}

// The header's cells as the edges cut it: each column's words of each header line joined by
// one blank, the lines joined by one blank.
export function headerCells(header: ReadonlyArray<PageLine>, edges: ReadonlyArray<number>): string[] {
  const cells: string[][] = Array.from({ length: Math.max(0, edges.length - 1) }, () => []);
  for (const line of header) {
    const parts: string[][] = cells.map(() => []);
    for (const w of line.words) {
      const c = columnOf(edges, w);
      if (c !== null) parts[c]!.push(w.text);
    }
    parts.forEach((p, c) => {
      if (p.length > 0) cells[c]!.push(p.join(' '));
    });
  }
  return cells.map((c) => c.join(' '));
}

// An edge added at `x`: none on top of another, none outside the page, none past the bound.
export function addEdge(edges: ReadonlyArray<number>, x: number, width: number): number[] {
  const at = round(Math.max(0, Math.min(width, x)));
  if (edges.length >= MAX_EDGES || edges.some((e) => Math.abs(e - at) < MIN_COLUMN)) return [...edges];
  return [...edges, at].sort((a, b) => a - b);
}

// The keyboard's new edge: halfway across the widest column.
export function addEdgeInWidest(edges: ReadonlyArray<number>, width: number): number[] {
  if (edges.length < 2) return addEdge(edges, edges.length === 0 ? width / 2 : edges[0]! < width / 2 ? width : 0, width);
  let widest = 0;
  for (let i = 1; i + 1 < edges.length; i++) if (edges[i + 1]! - edges[i]! > edges[widest + 1]! - edges[widest]!) widest = i;
  return addEdge(edges, (edges[widest]! + edges[widest + 1]!) / 2, width);
}

// An edge moved by `by` points, kept inside the page and between its neighbours.
export function moveEdge(edges: ReadonlyArray<number>, index: number, by: number, width: number): number[] {
  return placeEdge(edges, index, (edges[index] ?? 0) + by, width);
}

export function placeEdge(edges: ReadonlyArray<number>, index: number, x: number, width: number): number[] {
  if (index < 0 || index >= edges.length) return [...edges];
  const low = index > 0 ? edges[index - 1]! + MIN_COLUMN : 0;
  const high = index + 1 < edges.length ? edges[index + 1]! - MIN_COLUMN : width;
  const out = [...edges];
  out[index] = round(Math.max(low, Math.min(high, x)));
  return out;
}

// An edge removed; two always stay, so the table keeps a column.
export function removeEdge(edges: ReadonlyArray<number>, index: number): number[] {
  if (edges.length <= 2 || index < 0 || index >= edges.length) return [...edges];
  return edges.filter((_, i) => i !== index);
}

// The roles follow their columns when an edge comes or goes: `to(column)` is the column's
// new index, or null when it is gone.
export function movedColumns(columns: FileProfileColumns, to: (column: number) => number | null): FileProfileColumns {
  const out = emptyColumns();
  for (const [key, value] of Object.entries(columns) as Array<[keyof FileProfileColumns, unknown]>) {
    if (key === 'description') {
      out.description = (value as number[]).map(to).filter((c): c is number => c !== null);
    } else if (typeof value === 'number') {
      (out as unknown as Record<string, number | null>)[key] = to(value);
    }
  }
  return out;
}

// An edge added inside column `split` makes a new column right of it, with no role yet.
export function columnsAfterAdd(columns: FileProfileColumns, before: ReadonlyArray<number>, after: ReadonlyArray<number>): FileProfileColumns {
  const added = after.findIndex((x, i) => before[i] !== x);
  if (added < 0) return columns;
  // The edge at `added` cut column added-1 in two (or widened the table at either end).
  if (added === 0) return movedColumns(columns, (c) => c + 1);
  return movedColumns(columns, (c) => (c >= added ? c + 1 : c));
}

// An edge gone joins its two columns; the left one's role stays, else the right one's.
export function columnsAfterRemove(columns: FileProfileColumns, removed: number, edgeCount: number): FileProfileColumns {
  if (removed === 0) return movedColumns(columns, (c) => (c === 0 ? null : c - 1));
  if (removed === edgeCount - 1) return movedColumns(columns, (c) => (c === edgeCount - 2 ? null : c));
  const left = removed - 1;
  const leftHasRole = Object.entries(columns).some(([k, v]) => (k === 'description' ? (v as number[]).includes(left) : v === left));
  return movedColumns(columns, (c) => {
    if (c === removed) return leftHasRole ? null : left;
    return c > removed ? c - 1 : c;
  });
}

export type LabelKey = keyof FileProfileLabels;

export const labelKeys: ReadonlyArray<{ key: LabelKey; label: string }> = [
  { key: 'account', label: 'Номер счёта' },
  { key: 'period', label: 'Период' },
  { key: 'opening', label: 'Остаток на начало' },
  { key: 'closing', label: 'Остаток на конец' },
  { key: 'income', label: 'Поступления' },
  { key: 'spending', label: 'Списания' },
];

export const MAX_LABEL = 200;

const hasDigit = /\d/u;
// Words farther apart than this belong to different texts of one line.
const LABEL_GAP = 15;

// A label picked by its word: the word with the words before it on its line back to the
// last figure or a wide gap (two labels may share a line), a closing colon dropped.
export function labelFromWord(line: PageLine, word: number): string {
  let from = word;
  while (from > 0 && !hasDigit.test(line.words[from - 1]!.text) && line.words[from]!.x0 - line.words[from - 1]!.x1 < LABEL_GAP) from--;
  const text = line.words.slice(from, word + 1).map((w) => w.text).join(' ');
  return text.replace(/:$/u, '').slice(0, MAX_LABEL);
}

// A line's start picked by its word, for «Конец таблицы» and «Пропускать строки»: the line's
// text from its first word through the picked one.
export function lineStartFromWord(line: PageLine, word: number): string {
  return line.words.slice(0, word + 1).map((w) => w.text).join(' ');
}

const blanks = /[\s\u00a0\u202f]+/gu;
const amountText = /[-+\u2212\u2013]?\s?\d{1,3}(?:[\s\u00a0\u202f]\d{3})*(?:[.,]\d{1,2})?|[-+\u2212\u2013]?\d+(?:[.,]\d{1,2})?/u;

// What a label finds on the lines, as the program reads it: the account's 20 digits, the
// period's two dates, or the amount after it; `account`, `period` and `opening` at their
// first line, the rest at their last. Null when no line holds it.
export function labelValue(lines: ReadonlyArray<PageLine>, key: LabelKey, label: string): string | null {
  const wanted = label.replace(blanks, ' ').trim();
  if (wanted === '') return null;
  const first = key === 'account' || key === 'period' || key === 'opening';
  const ordered = first ? lines : [...lines].reverse();
  for (const line of ordered) {
    const text = line.text.replace(blanks, ' ');
    const at = text.indexOf(wanted);
    if (at < 0) continue;
    const after = text.slice(at + wanted.length);
    const value = valueAfter(key, after);
    if (value !== null) return value;
  }
  return null;
}

function valueAfter(key: LabelKey, after: string): string | null {
  if (key === 'account') {
    const m = /\d(?:[ ]?\d){19}/u.exec(after);
    return m ? m[0].replace(/ /gu, '') : null;
  }
  if (key === 'period') {
    const days = after.match(/\d{2}[./]\d{2}[./]\d{2,4}|\d{4}-\d{2}-\d{2}/gu);
    return days && days.length >= 2 ? `${days[0]} — ${days[1]}` : null;
  }
  const m = amountText.exec(after);
  return m ? m[0].trim() : null;
}

// The first draft of a PDF's layout: the guessed header line, its edges, the roles its
// cells name, and the lines below it read for the dates and the amounts.
export interface PdfDraft {
  profile: FileProfile;
  headerLine: number;
}

export function draftPdfProfile(lines: ReadonlyArray<PageLine>, width: number): PdfDraft {
  const headerLine = guessHeaderLine(lines);
  return { profile: pdfProfileFor(emptyPdfProfile(), lines, headerLine, 1, width), headerLine };
}

export function emptyPdfProfile(): FileProfile {
  return {
    name: '', bank: '', format: 'pdf', header: [], encoding: null, delimiter: null, sheet: null, header_row: 0,
    columns: emptyColumns(), date_format: 'ДД.ММ.ГГГГ', decimal_mark: ',', amount_sign: 'as_is', outgoing: [], skip: [],
    pending: [], account_number: null, currency: null,
    totals: { opening: null, closing: null, income: null, spending: null, period_from: null, period_to: null },
    bands: [], header_lines: 1,
    labels: { account: null, period: null, opening: null, closing: null, income: null, spending: null },
    end: [], skip_lines: [],
  };
}

// The header chosen anew: its edges, its cells and the roles they name; the rest kept.
export function pdfProfileFor(profile: FileProfile, lines: ReadonlyArray<PageLine>, first: number, count: number, width: number): FileProfile {
  const header = headerLinesOf(lines, first, count);
  const below = lines.slice(first + header.length);
  const bands = edgesFromHeader(header, below, width);
  const cells = headerCells(header, bands);
  const columns = guessColumns(cells);
  const cellsOf = (c: number | null | undefined) =>
    c == null ? [] : below.map((l) => l.words.filter((w) => columnOf(bands, w) === c).map((w) => w.text).join(' '));
  const amounts = [columns.amount, columns.debit, columns.credit, columns.balance].flatMap(cellsOf);
  return {
    ...profile, bands, header: cells, header_lines: header.length, columns,
    date_format: guessDateFormat(cellsOf(columns.date)), decimal_mark: guessDecimalMark(amounts),
  };
}

// Cells and roles after the edges changed under the same header.
export function withEdges(profile: FileProfile, header: ReadonlyArray<PageLine>, bands: number[], columns: FileProfileColumns): FileProfile {
  return { ...profile, bands, columns, header: headerCells(header, bands) };
}

// What the page sees missing besides what a table's mapping misses.
export function pdfGaps(profile: FileProfile): string[] {
  const out: string[] = [];
  const k = (profile.bands?.length ?? 0) - 1;
  if (k < 2) out.push('Разделите таблицу границами хотя бы на два столбца');
  const c = profile.columns;
  if (c.date != null && c.date === c.amount) out.push('Дата и сумма должны быть в разных столбцах');
  if (c.account == null && !profile.labels?.account && !profile.account_number) {
    out.push('Укажите подпись номера счёта или введите номер счёта');
  }
  return out;
}

// A check of the totals the labels found that failed: the only failure «Загрузить без сверки»
// may store, never over a balance column.
export function pdfTotalsFailed(profile: FileProfile, problems: ReadonlyArray<string>): boolean {
  const l = profile.labels ?? {};
  const picked = [l.opening, l.closing, l.income, l.spending].some((t) => t != null && t !== '');
  return picked && profile.columns.balance == null && problems.some((p) => /не сход[ия]тся/u.test(p));
}
