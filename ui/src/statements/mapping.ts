// A table file's column mapping as the screen edits it: the role of each column, what the
// header row and the first cells suggest, and what still stops the mapping from being saved.
import type { DateFormat } from '../client/fileRecords';
import type { FilePreview, FileProfile, FileProfileColumns, FileProfileTotals } from '../client/records';

export type Role = Exclude<keyof FileProfileColumns, 'description'> | 'description' | 'none';

// In the order the role selects list them.
export const roles: ReadonlyArray<{ role: Role; label: string }> = [
  { role: 'date', label: 'Дата' },
  { role: 'time', label: 'Время' },
  { role: 'book_date', label: 'Дата проводки' },
  { role: 'amount', label: 'Сумма' },
  { role: 'debit', label: 'Списание' },
  { role: 'credit', label: 'Поступление' },
  { role: 'direction', label: 'Направление' },
  { role: 'currency', label: 'Валюта' },
  { role: 'op_amount', label: 'Сумма в валюте операции' },
  { role: 'op_currency', label: 'Валюта операции' },
  { role: 'description', label: 'Описание' },
  { role: 'counterparty', label: 'Контрагент' },
  { role: 'mcc', label: 'MCC' },
  { role: 'card', label: 'Карта' },
  { role: 'balance', label: 'Остаток' },
  { role: 'id', label: 'Номер операции' },
  { role: 'status', label: 'Статус' },
  { role: 'account', label: 'Номер счёта' },
  { role: 'none', label: 'Не нужен' },
];

export function roleLabel(role: Role): string {
  return roles.find((r) => r.role === role)?.label ?? '';
}

type Single = Exclude<Role, 'description' | 'none'>;
const singles = roles.map((r) => r.role).filter((r): r is Single => r !== 'description' && r !== 'none');

export function emptyColumns(): FileProfileColumns {
  const out = { description: [] as number[] } as Partial<FileProfileColumns>;
  for (const r of singles) (out as Record<Single, number | null>)[r] = null;
  return out as FileProfileColumns;
}

export function emptyTotals(): FileProfileTotals {
  return { opening: null, closing: null, income: null, spending: null, period_from: null, period_to: null };
}

export function roleOf(columns: FileProfileColumns, column: number): Role {
  if (columns.description.includes(column)) return 'description';
  return singles.find((r) => columns[r] === column) ?? 'none';
}

// A column takes one role; a role other than the description's is one column's, so taking
// it frees the column that had it. Descriptions join in the order of their columns.
export function withRole(columns: FileProfileColumns, column: number, role: Role): FileProfileColumns {
  const out: FileProfileColumns = { ...columns, description: columns.description.filter((c) => c !== column) };
  for (const r of singles) if (out[r] === column) out[r] = null;
  if (role === 'description') out.description = [...out.description, column].sort((a, b) => a - b);
  else if (role !== 'none') out[role] = column;
  return out;
}

// A role one column's select took from another column, held while that select is walked.
export interface TakenRole {
  column: number;
  from: number;
  role: Role;
}

// A role chosen in a column's select. The arrows of a closed select choose every role they
// pass, so a role taken from another column goes back to it once the same select moves on:
// walking from «Не нужен» up to «Описание» leaves «Сумма» and «Статус» where they were.
export function walkedRole(
  columns: FileProfileColumns, taken: TakenRole | null, column: number, role: Role,
): { columns: FileProfileColumns; taken: TakenRole | null } {
  let out = columns;
  if (taken !== null && taken.column === column && roleOf(out, taken.from) === 'none') {
    out = withRole(out, taken.from, taken.role);
  }
  const owner = role === 'description' || role === 'none' ? null : out[role];
  out = withRole(out, column, role);
  return { columns: out, taken: owner != null && owner !== column ? { column, from: owner, role } : null };
}

export const encodings = ['utf-8', 'utf-16', 'windows-1251', 'cp866', 'koi8-r', 'windows-1252'] as const;
export const delimiters: ReadonlyArray<{ value: string; label: string }> = [
  { value: ';', label: 'точка с запятой «;»' },
  { value: ',', label: 'запятая «,»' },
  { value: '\t', label: 'табуляция' },
  { value: '|', label: 'черта «|»' },
];
export const dateFormats: readonly DateFormat[] = ['ДД.ММ.ГГГГ', 'ДД.ММ.ГГ', 'ГГГГ-ММ-ДД', 'ДД/ММ/ГГГГ', 'ММ/ДД/ГГГГ'];

// What a header cell's words say of its column; the first hit wins, so narrower words
// stand before the wider ones they contain.
const headerWords: ReadonlyArray<[RegExp, Role]> = [
  [/дата\s+(проводки|списания|исполнения|обработки)/iu, 'book_date'],
  [/^время/iu, 'time'],
  [/дата/iu, 'date'],
  [/валюта\s+операции/iu, 'op_currency'],
  [/сумма.*в\s+валюте\s+операции/iu, 'op_amount'],
  [/остаток|баланс/iu, 'balance'],
  [/расход|списани|дебет/iu, 'debit'],
  [/приход|поступлени|зачислени|кредит/iu, 'credit'],
  [/сумма/iu, 'amount'],
  [/валюта/iu, 'currency'],
  [/тип|направлени/iu, 'direction'],
  [/статус|состояние/iu, 'status'],
  [/mcc/iu, 'mcc'],
  [/номер\s+карты|^карта/iu, 'card'],
  [/номер\s+счета|номер\s+счёта|^счёт|^счет/iu, 'account'],
  [/номер\s+(операции|документа)|^№/iu, 'id'],
  [/контрагент|получатель|плательщик/iu, 'counterparty'],
  [/описание|назначение|комментарий|категория/iu, 'description'],
];

export function guessColumns(header: ReadonlyArray<string>): FileProfileColumns {
  let columns = emptyColumns();
  header.forEach((cell, i) => {
    const hit = headerWords.find(([re]) => re.test(cell.trim()));
    if (!hit) return;
    const role = hit[1];
    // The first column of a role keeps it; descriptions gather.
    if (role !== 'description' && role !== 'none' && columns[role] != null) return;
    columns = withRole(columns, i, role);
  });
  // The account's money is what the statement adds up: a sum in the account's currency is
  // the amount, and a sum the operation's own words name moves to the operation's amount.
  const inAccount = header.findIndex((cell) => accountCurrencyAmount.test(cell.trim()));
  if (inAccount >= 0) {
    const before = columns;
    const operation = header.findIndex((cell, i) =>
      i !== inAccount && /сумма.*операци/iu.test(cell) && ['amount', 'none'].includes(roleOf(before, i)));
    columns = withRole(columns, inAccount, 'amount');
    if (operation >= 0 && columns.op_amount == null) columns = withRole(columns, operation, 'op_amount');
  }
  // A split pair and one signed amount exclude each other: the pair wins when both halves
  // stand, else a lone half is no amount at all.
  if (columns.debit != null && columns.credit != null) columns.amount = null;
  else if (columns.amount != null) columns = { ...columns, debit: null, credit: null };
  return columns;
}

const accountCurrencyAmount = /сумма.*в\s+валюте\s+сч[её]та/iu;

// The roles the header's words give, checked against the rows below it: a column that holds
// one text in every row (an account's type) says nothing of each row's direction.
export function guessRoles(rows: ReadonlyArray<ReadonlyArray<string>>, headerRow: number): FileProfileColumns {
  const columns = guessColumns((rows[headerRow] ?? []).map((c) => c.trim()));
  if (columns.direction != null && distinctValues(rows, headerRow, columns.direction).length < 2) {
    return withRole(columns, columns.direction, 'none');
  }
  return columns;
}

// Statuses that say a row never happened, and those that say it is not booked yet.
const skippedStatus = /^(failed|declined|rejected|cancell?ed|отклон|отмен|отказ)/iu;
const pendingStatus = /^(в\s+обработке|холд|hold|pending|на\s+удержании)/iu;

// The status texts ticked when the screen opens: the user unticks what the bank meant otherwise.
export function guessStatuses(values: ReadonlyArray<string>): { skip: string[]; pending: string[] } {
  return {
    skip: values.filter((v) => skippedStatus.test(v)),
    pending: values.filter((v) => !skippedStatus.test(v) && pendingStatus.test(v)),
  };
}

// The row that looks most like a header: the first of the rows with the most filled cells.
export function guessHeaderRow(rows: ReadonlyArray<ReadonlyArray<string>>): number {
  let best = 0;
  let most = -1;
  rows.slice(0, 30).forEach((row, i) => {
    const filled = row.filter((c) => c.trim() !== '').length;
    if (filled > most) {
      most = filled;
      best = i;
    }
  });
  return best;
}

const datePatterns: ReadonlyArray<[RegExp, DateFormat]> = [
  [/^\d{2}\.\d{2}\.\d{4}/, 'ДД.ММ.ГГГГ'],
  [/^\d{2}\.\d{2}\.\d{2}(\D|$)/, 'ДД.ММ.ГГ'],
  [/^\d{4}-\d{2}-\d{2}/, 'ГГГГ-ММ-ДД'],
  [/^\d{2}\/\d{2}\/\d{4}/, 'ДД/ММ/ГГГГ'],
];

// A slashed day with a first part past 12 is day first; one with a second part past 12 is
// month first; otherwise the Russian order.
export function guessDateFormat(cells: ReadonlyArray<string>): DateFormat {
  const texts = cells.map((c) => c.trim()).filter((c) => c !== '');
  for (const [re, format] of datePatterns) {
    if (!texts.some((t) => re.test(t))) continue;
    if (format !== 'ДД/ММ/ГГГГ') return format;
    const monthFirst = texts.some((t) => Number(t.slice(3, 5)) > 12);
    return monthFirst ? 'ММ/ДД/ГГГГ' : 'ДД/ММ/ГГГГ';
  }
  return 'ДД.ММ.ГГГГ';
}

// A comma after the last point, or a comma alone with one or two digits after it, marks the
// kopecks; otherwise a point does.
export function guessDecimalMark(cells: ReadonlyArray<string>): ',' | '.' {
  let comma = 0;
  let point = 0;
  for (const raw of cells) {
    const t = raw.trim();
    const c = t.lastIndexOf(',');
    const p = t.lastIndexOf('.');
    if (c > p && /,\d{1,2}$/.test(t)) comma++;
    else if (p > c && /\.\d{1,2}$/.test(t)) point++;
  }
  return point > comma ? '.' : ',';
}

export const MAX_DISTINCT = 40;

// The column's own texts below the header, as the status and direction choices list them.
export function distinctValues(rows: ReadonlyArray<ReadonlyArray<string>>, headerRow: number, column: number | null | undefined): string[] {
  if (column == null) return [];
  const seen = new Set<string>();
  for (const row of rows.slice(headerRow + 1)) {
    const t = (row[column] ?? '').trim();
    if (t !== '') seen.add(t);
    if (seen.size >= MAX_DISTINCT) break;
  }
  return [...seen];
}

export interface AboveCell {
  row: number;
  column: number;
  text: string;
}

// The filled cells above the header, where a bank prints its totals.
export function cellsAbove(rows: ReadonlyArray<ReadonlyArray<string>>, headerRow: number): AboveCell[] {
  const out: AboveCell[] = [];
  rows.slice(0, headerRow).forEach((row, r) =>
    row.forEach((text, c) => {
      if (text.trim() !== '') out.push({ row: r, column: c, text: text.trim() });
    }));
  return out;
}

export const totalKeys: ReadonlyArray<{ key: keyof FileProfileTotals; label: string }> = [
  { key: 'opening', label: 'Остаток на начало' },
  { key: 'closing', label: 'Остаток на конец' },
  { key: 'income', label: 'Поступления' },
  { key: 'spending', label: 'Списания' },
  { key: 'period_from', label: 'Начало периода' },
  { key: 'period_to', label: 'Конец периода' },
];

const totalWords: ReadonlyArray<[RegExp, keyof FileProfileTotals]> = [
  [/(остаток|баланс|сальдо)\s+на\s+начало|входящ/iu, 'opening'],
  [/(остаток|баланс|сальдо)\s+на\s+конец|исходящ/iu, 'closing'],
  [/^(поступлени|зачислени|приход)/iu, 'income'],
  [/^(списани|расход)/iu, 'spending'],
];

// Totals a bank prints as a label with its figure in the next filled cell of the row.
export function guessTotals(rows: ReadonlyArray<ReadonlyArray<string>>, headerRow: number): FileProfileTotals {
  const totals = emptyTotals();
  rows.slice(0, headerRow).forEach((row, r) => {
    row.forEach((text, c) => {
      const hit = totalWords.find(([re]) => re.test(text.trim()));
      if (!hit || totals[hit[1]] != null) return;
      const at = row.findIndex((v, i) => i > c && /\d/.test(v));
      if (at >= 0) totals[hit[1]] = [r, at];
    });
  });
  return totals;
}

// The first draft of a file's mapping from what the preview read.
export function draftProfile(preview: FilePreview): FileProfile {
  const rows = preview.rows;
  const found = preview.header ? rows.findIndex((r) => sameCells(r, preview.header!)) : -1;
  const headerRow = found >= 0 ? found : guessHeaderRow(rows);
  const header = rows[headerRow] ?? [];
  const columns = guessRoles(rows, headerRow);
  const below = rows.slice(headerRow + 1);
  const cells = (c: number | null | undefined) => (c == null ? [] : below.map((r) => r[c] ?? ''));
  const amounts = [columns.amount, columns.debit, columns.credit, columns.balance].flatMap(cells);
  const xlsx = preview.format === 'xlsx';
  return {
    name: '',
    bank: '',
    format: xlsx ? 'xlsx' : 'csv',
    header: header.map((c) => c.trim()),
    // A sheet has cells, not bytes: no encoding, no delimiter.
    encoding: xlsx ? null : asEncoding(preview.encoding),
    delimiter: xlsx ? null : asDelimiter(preview.delimiter),
    // The sheet the program opened the book on: the first that holds a statement's table.
    sheet: xlsx ? (preview.sheet || preview.sheets[0]) ?? null : null,
    header_row: headerRow,
    columns,
    date_format: guessDateFormat(cells(columns.date)),
    decimal_mark: guessDecimalMark(amounts),
    amount_sign: 'as_is',
    outgoing: [],
    ...guessStatuses(distinctValues(rows, headerRow, columns.status)),
    account_number: null,
    currency: null,
    totals: guessTotals(rows, headerRow),
  };
}

function sameCells(a: ReadonlyArray<string>, b: ReadonlyArray<string>): boolean {
  return a.length === b.length && a.every((c, i) => c.trim() === (b[i] ?? '').trim());
}

function asEncoding(text: string | null): FileProfile['encoding'] {
  return (encodings as readonly string[]).includes(text ?? '') ? (text as FileProfile['encoding']) : 'utf-8';
}

function asDelimiter(text: string | null): FileProfile['delimiter'] {
  return delimiters.some((d) => d.value === text) ? (text as FileProfile['delimiter']) : ';';
}

// The header row moved: the header's cells and the guessed roles follow it.
export function withHeaderRow(profile: FileProfile, rows: ReadonlyArray<ReadonlyArray<string>>, headerRow: number): FileProfile {
  const header = (rows[headerRow] ?? []).map((c) => c.trim());
  const columns = guessRoles(rows, headerRow);
  return {
    ...profile, header_row: headerRow, header, columns, totals: guessTotals(rows, headerRow),
    outgoing: [], ...guessStatuses(distinctValues(rows, headerRow, columns.status)),
  };
}

// What the page itself sees missing in a mapping, before the program reads the file by it.
export function mappingGaps(profile: FileProfile): string[] {
  const c = profile.columns;
  const out: string[] = [];
  if (c.date == null) out.push('Выберите столбец с датой операции');
  const split = c.debit != null || c.credit != null;
  if (c.amount == null && !split) out.push('Выберите столбец суммы или столбцы списания и поступления');
  else if (c.amount != null && split) out.push('Сумма задаётся либо одним столбцом, либо столбцами списания и поступления');
  else if (split && (c.debit == null || c.credit == null)) out.push('Нужны оба столбца: и списание, и поступление');
  if (c.direction != null && profile.outgoing.length === 0) out.push('Отметьте значения направления, которые означают списание');
  if (profile.bank.trim() === '') out.push('Напишите, как называется банк');
  if (profile.name.trim() === '') out.push('Дайте разметке название');
  return out;
}

// How far a statement can be checked, as the screen and the marks say it.
export function levelText(level: string | null | undefined): string {
  switch (level) {
    case 'printed': return 'Сверено с итогами файла';
    case 'balance': return 'Сверено по остатку в строках';
    case 'joined': return 'Сверено с прошлой выпиской';
    case 'typed': return 'Сверено с остатками из приложения банка';
    default: return 'Нечем сверить — выписка будет помечена „не сверено“';
  }
}

export const noBalancesText =
  'Остатки не указаны — введите остатки на начало и конец периода из приложения банка, чтобы сверить';

// A money text typed the Russian way («82 604,01», «-1500») as the commands take it, or null
// when it is no amount.
export function typedMoney(text: string): string | null {
  const t = text.replace(/[\s\u00a0\u202f']/gu, '').replace('−', '-').replace(',', '.');
  const m = /^(-?)(\d{1,16})(?:\.(\d{1,2}))?$/.exec(t);
  if (!m) return null;
  return `${m[1]}${m[2]}.${(m[3] ?? '').padEnd(2, '0')}`;
}

// A check of the file's own figures that failed: the only failure that «Загрузить без сверки»
// may store, and only for totals picked in the mapping, never over a balance column.
export function totalsFailed(profile: FileProfile, problems: ReadonlyArray<string>): boolean {
  const picked = totalKeys.some(({ key }) => profile.totals[key] != null);
  return picked && profile.columns.balance == null && problems.some((p) => /не сход[ия]тся/u.test(p));
}
