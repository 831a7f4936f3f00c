// What the file will store under the mapping, as the program read it: the count, the
// period, the first operations, and how far the statement can be checked.
import type { StatementPreview } from '../client/records';
import { StatusDot } from '../components/badges';
import { Input } from '../components/controls';
import { Field } from '../components/Field';
import { usePrivate } from '../components/privacy';
import { dotDate } from '../format/days';
import { Money } from '../format/MoneyAmount';
import { plural } from '../format/numbers';
import { levelText, noBalancesText } from './mapping';

export interface BalancesText {
  opening: string;
  closing: string;
}

export interface MappingPreviewProps {
  statement: StatementPreview;
  currency: string;
  balances: BalancesText;
  onBalances: (b: BalancesText) => void;
  // The typed balances that are no amount, by field.
  badBalances: { opening: boolean; closing: boolean };
}

function Count({ n, one, few, many }: { n: number; one: string; few: string; many: string }) {
  return <span><span class="num">{n}</span>{` ${plural(n, one, few, many)}`}</span>;
}

export function MappingPreview({ statement: s, currency, balances, onBalances, badBalances }: MappingPreviewProps) {
  const checked = s.level !== null && s.level !== 'none';
  const hidden = usePrivate();
  const typedBoth = balances.opening.trim() !== '' && balances.closing.trim() !== '';
  return (
    <section class="mapping-preview" aria-label="Что загрузится">
      <h3 class="mapping-subtitle">Что загрузится</h3>
      <p class="mapping-summary">
        <Count n={s.operations} one="операция" few="операции" many="операций" />
        {s.period_from !== null && s.period_to !== null && (
          <span>{' · период '}<span class="num">{`${dotDate(s.period_from)} — ${dotDate(s.period_to)}`}</span></span>
        )}
        {s.skipped > 0 && <span>{' · пропущено '}<span class="num">{s.skipped}</span></span>}
        {s.pending > 0 && <span>{' · в обработке '}<span class="num">{s.pending}</span>{' (не проводятся)'}</span>}
      </p>
      {checked ? (
        <p class="mapping-level mapping-level-good">
          <StatusDot tone="good" label="сверено" hint={false} />
          <span>{levelText(s.level)}</span>
        </p>
      ) : (
        <div class="mapping-level-none">
          <p class="mapping-level">
            <StatusDot tone="warning" label="не сверено" hint={false} />
            <span>{noBalancesText}</span>
          </p>
          <div class="mapping-balances">
            <Field label="Остаток на начало периода">
              <Input
                class="num"
                inputMode="decimal"
                value={balances.opening}
                placeholder="0,00"
                aria-invalid={badBalances.opening ? 'true' : undefined}
                onInput={(e) => onBalances({ ...balances, opening: e.currentTarget.value })}
              />
            </Field>
            <Field label="Остаток на конец периода">
              <Input
                class="num"
                inputMode="decimal"
                value={balances.closing}
                placeholder="0,00"
                aria-invalid={badBalances.closing ? 'true' : undefined}
                onInput={(e) => onBalances({ ...balances, closing: e.currentTarget.value })}
              />
            </Field>
          </div>
          <p class="mapping-level-note">
            {typedBoth ? 'Остатки сверятся с операциями при загрузке' : levelText('none')}
          </p>
        </div>
      )}
      {s.first.length > 0 && (
        <table class="mapping-first">
          <caption class="mapping-caption">Первые операции</caption>
          <thead>
            <tr>
              <th scope="col">Дата</th>
              <th scope="col" class="mapping-first-amount">Сумма</th>
              <th scope="col">Описание</th>
            </tr>
          </thead>
          <tbody>
            {s.first.map((op, i) => (
              <tr key={i}>
                <td><span class="num">{dotDate(op.date)}</span></td>
                <td class="mapping-first-amount"><Money amount={op.amount} currency={currency} sign /></td>
                <td class="sensitive" title={hidden ? undefined : op.description}>{op.description}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
