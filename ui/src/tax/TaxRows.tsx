// A table of tax figures: a label with its hint or note, and the amount.
import type { ComponentChildren } from 'preact';
import { Hint } from '../components/tooltip';
import { rowAmount } from './taxText';

export interface TaxRow {
  label: string;
  amount: string | null;
  hint?: string;
  note?: ComponentChildren;
  total?: boolean;
  whole?: boolean;
}

export function TaxRows({ rows }: { rows: ReadonlyArray<TaxRow> }) {
  return (
    <table class="tax-rows">
      <tbody>
        {rows.map((r) => (
          <tr key={r.label} class={r.total ? 'tax-row tax-row-total' : 'tax-row'}>
            <th scope="row" class="tax-row-label">
              <span class="tax-row-name">
                <span class="tax-row-text">{r.label}</span>
                {r.hint !== undefined && <> <Hint title={r.label} text={r.hint} /></>}
              </span>
              {r.note !== undefined && <span class="tax-row-note">{r.note}</span>}
            </th>
            <td class="tax-row-amount"><span class="num">{rowAmount(r.amount, r.whole)}</span></td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
