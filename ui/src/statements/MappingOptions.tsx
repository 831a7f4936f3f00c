// The parts of a mapping beside the columns' roles: how the file is read, which texts of a
// column mean money out, a skipped or a pending row, and the totals printed above the table.
import type { FileProfile, FileProfileTotals } from '../client/records';
import { Select } from '../components/controls';
import { Field } from '../components/Field';
import { maskedFigures, maskedText, usePrivate } from '../components/privacy';
import { NumbersInText } from '../format/NumbersInText';
import { cellsAbove, dateFormats, delimiters, encodings, totalKeys, type AboveCell } from './mapping';

type Change = (next: Partial<FileProfile>) => void;

export function ReadingOptions({ profile, sheets, onChange }: {
  profile: FileProfile;
  sheets: ReadonlyArray<string>;
  onChange: Change;
}) {
  // A native list is drawn outside the page, where privacy cannot blur it.
  const hidden = usePrivate();
  return (
    <div class="mapping-options">
      {profile.format === 'csv' ? (
        <>
          <Field label="Кодировка">
            <Select value={profile.encoding ?? 'utf-8'} onChange={(e) => onChange({ encoding: e.currentTarget.value })}>
              {encodings.map((e) => <option key={e} value={e}>{e}</option>)}
            </Select>
          </Field>
          <Field label="Разделитель">
            <Select value={profile.delimiter ?? ';'} onChange={(e) => onChange({ delimiter: e.currentTarget.value })}>
              {delimiters.map((d) => <option key={d.value} value={d.value}>{d.label}</option>)}
            </Select>
          </Field>
        </>
      ) : profile.format === 'xlsx' && (
        <Field label="Лист">
          <Select value={profile.sheet ?? sheets[0] ?? ''} onChange={(e) => onChange({ sheet: e.currentTarget.value })}>
            {(sheets.length > 0 ? sheets : [profile.sheet ?? '']).map((s) => <option key={s} value={s}>{hidden ? maskedFigures(s) : s}</option>)}
          </Select>
        </Field>
      )}
      <Field label="Формат даты">
        <Select value={profile.date_format} onChange={(e) => onChange({ date_format: e.currentTarget.value })}>
          {dateFormats.map((f) => <option key={f} value={f}>{f}</option>)}
        </Select>
      </Field>
      <Field label="Десятичный знак">
        <Select value={profile.decimal_mark} onChange={(e) => onChange({ decimal_mark: e.currentTarget.value })}>
          <option value=",">запятая «,»</option>
          <option value=".">точка «.»</option>
        </Select>
      </Field>
      <Field label="Знак суммы">
        <Select value={profile.amount_sign} onChange={(e) => onChange({ amount_sign: e.currentTarget.value })}>
          <option value="as_is">+ — поступление</option>
          <option value="inverted">+ — списание</option>
        </Select>
      </Field>
    </div>
  );
}

function toggled(list: ReadonlyArray<string>, value: string, on: boolean): string[] {
  return on ? [...list.filter((v) => v !== value), value] : list.filter((v) => v !== value);
}

// Checkboxes of a column's own texts; the chosen ones not seen in the rows shown stay listed.
export function ValueChoice({ legend, values, chosen, onChange }: {
  legend: string;
  values: ReadonlyArray<string>;
  chosen: ReadonlyArray<string>;
  onChange: (next: string[]) => void;
}) {
  const all = [...values, ...chosen.filter((c) => !values.includes(c))];
  return (
    <fieldset class="mapping-values">
      <legend class="field-label">{legend}</legend>
      {all.length === 0 && <span class="mapping-values-empty">В показанных строках столбец пуст</span>}
      {all.map((v) => (
        <label key={v} class="mapping-value">
          <input type="checkbox" checked={chosen.includes(v)} onChange={(e) => onChange(toggled(chosen, v, e.currentTarget.checked))} />
          <NumbersInText text={v} />
        </label>
      ))}
    </fieldset>
  );
}

// A status is skipped or held as pending, never both.
export function StatusChoice({ values, profile, onChange }: { values: ReadonlyArray<string>; profile: FileProfile; onChange: Change }) {
  return (
    <div class="mapping-status">
      <ValueChoice
        legend="Статусы, которые пропустить"
        values={values}
        chosen={profile.skip}
        onChange={(skip) => onChange({ skip, pending: profile.pending.filter((p) => !skip.includes(p)) })}
      />
      <ValueChoice
        legend="Статусы «в обработке» — не проводить"
        values={values}
        chosen={profile.pending}
        onChange={(pending) => onChange({ pending, skip: profile.skip.filter((s) => !pending.includes(s)) })}
      />
    </div>
  );
}

const cellKey = (c: AboveCell | [number, number]) => (Array.isArray(c) ? `${c[0]}:${c[1]}` : `${c.row}:${c.column}`);

// The cells above the header that hold the bank's printed totals.
export function TotalsChoice({ rows, profile, onChange }: {
  rows: ReadonlyArray<ReadonlyArray<string>>;
  profile: FileProfile;
  onChange: Change;
}) {
  const hidden = usePrivate();
  const cells = cellsAbove(rows, profile.header_row);
  if (cells.length === 0) return null;
  const pick = (key: keyof FileProfileTotals, value: string) => {
    const cell = cells.find((c) => cellKey(c) === value);
    onChange({ totals: { ...profile.totals, [key]: cell ? [cell.row, cell.column] : null } });
  };
  // A native list is drawn outside the page, where privacy cannot blur it.
  const label = (c: AboveCell) => `строка ${c.row + 1}, столбец ${c.column + 1}: ${hidden ? maskedText(c.text) : c.text}`;
  return (
    <fieldset class="mapping-totals">
      <legend class="field-label">Итоги над таблицей</legend>
      {totalKeys.map(({ key, label: name }) => {
        const at = profile.totals[key];
        return (
          <Field key={key} label={name}>
            <Select class="sensitive" value={at ? cellKey(at) : ''} onChange={(e) => pick(key, e.currentTarget.value)}>
              <option value="">нет в файле</option>
              {cells.map((c) => <option key={cellKey(c)} value={cellKey(c)}>{label(c)}</option>)}
            </Select>
          </Field>
        );
      })}
    </fieldset>
  );
}
