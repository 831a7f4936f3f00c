// The file's first rows as read, a role select above each column, and the header row chosen
// among the rows (a radio group: the arrows move it, a click on a row takes it).
import type { FileProfileColumns } from '../client/records';
import { Select } from '../components/controls';
import { cx } from '../components/cx';
import { maskedFigures, usePrivate } from '../components/privacy';
import { NumbersInText } from '../format/NumbersInText';
import { roleOf, roles, type Role } from './mapping';

export interface MappingTableProps {
  rows: ReadonlyArray<ReadonlyArray<string>>;
  header: ReadonlyArray<string>;
  headerRow: number;
  columns: FileProfileColumns;
  // Problems the program named for a column, by column, and for a row, by its index.
  columnProblems: ReadonlyMap<number, string[]>;
  rowProblems: ReadonlyMap<number, string[]>;
  // Null when there is no file to choose a row in (a saved mapping edited alone).
  onHeaderRow: ((row: number) => void) | null;
  onRole: (column: number, role: Role) => void;
}

// `hidden`: as private mode names it, the figures of a row taken for the header masked.
export function columnName(header: ReadonlyArray<string>, column: number, hidden = false): string {
  const text = (header[column] ?? '').trim();
  return text === '' ? `Столбец ${column + 1}` : `Столбец ${column + 1} · ${hidden ? maskedFigures(text) : text}`;
}

export function MappingTable({ rows, header, headerRow, columns, columnProblems, rowProblems, onHeaderRow, onRole }: MappingTableProps) {
  const width = Math.max(header.length, ...rows.map((r) => r.length));
  const indexes = Array.from({ length: width }, (_, i) => i);
  const shown = onHeaderRow ? rows : [header];
  // Private mode blurs the cells; what is said of them (a hover title, an accessible name or
  // description) cannot be blurred, so it goes without the file's figures.
  const hidden = usePrivate();
  const said = (texts: ReadonlyArray<string>) => (hidden ? texts.map(maskedFigures) : texts).join('; ');
  return (
    <div class="mapping-table-box" role="region" aria-label="Первые строки файла" tabIndex={0}>
      <table class="mapping-table">
        <thead>
          <tr>
            <th scope="col" class="mapping-rowhead">{onHeaderRow ? 'Заголовок' : ''}</th>
            {indexes.map((c) => {
              const problems = columnProblems.get(c) ?? [];
              const problemId = `mapping-col-problem-${c}`;
              return (
                <th key={c} scope="col" class={cx('mapping-colhead', problems.length > 0 && 'mapping-colhead-problem')}>
                  <Select
                    class="mapping-role"
                    aria-label={`Роль: ${columnName(header, c, hidden)}`}
                    aria-invalid={problems.length > 0 ? 'true' : undefined}
                    aria-describedby={problems.length > 0 ? problemId : undefined}
                    value={roleOf(columns, c)}
                    onChange={(e) => onRole(c, e.currentTarget.value as Role)}
                  >
                    {roles.map((r) => <option key={r.role} value={r.role}>{r.label}</option>)}
                  </Select>
                  {problems.length > 0 && <span id={problemId} class="mapping-col-problem"><NumbersInText text={problems.join('; ')} /></span>}
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody>
          {shown.map((row, r) => {
            const at = onHeaderRow ? r : headerRow;
            const isHeader = at === headerRow;
            const problems = onHeaderRow ? rowProblems.get(r) ?? [] : [];
            return (
              <tr
                key={r}
                class={cx('mapping-row', isHeader && 'mapping-row-header', at < headerRow && 'mapping-row-above', problems.length > 0 && 'mapping-row-problem')}
                title={problems.length > 0 ? said(problems) : undefined}
                onClick={onHeaderRow ? () => onHeaderRow(r) : undefined}
              >
                <th scope="row" class="mapping-rowhead">
                  {onHeaderRow ? (
                    <>
                      <label class="mapping-pick">
                        <input
                          type="radio"
                          name="mapping-header-row"
                          checked={isHeader}
                          aria-label={`Строка ${r + 1} — заголовок`}
                          aria-describedby={problems.length > 0 ? `mapping-row-problem-${r}` : undefined}
                          onChange={() => onHeaderRow(r)}
                        />
                        <span aria-hidden="true">{r + 1}</span>
                      </label>
                      {problems.length > 0 && (
                        <span id={`mapping-row-problem-${r}`} class="mapping-row-mark" role="img" aria-label={said(problems)}>!</span>
                      )}
                    </>
                  ) : <span class="mapping-rowno">{at + 1}</span>}
                </th>
                {indexes.map((c) => {
                  const text = row[c] ?? '';
                  // The header's own words name the columns; every other cell is the user's data,
                  // its full text in a title only while nothing is private.
                  return (
                    <td key={c} class={isHeader ? 'mapping-cell' : 'mapping-cell sensitive'} title={hidden && !isHeader ? undefined : text}>{text}</td>
                  );
                })}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
