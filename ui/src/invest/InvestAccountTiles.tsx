// One tile per broker account, then the result of them all.
import type { InvestAccountRow, InvestResult } from '../client/records';
import { AutoGrid, KeyFigure } from '../components/layout';
import { dotDate } from '../format/days';
import { Money } from '../format/MoneyAmount';
import { HintLabel } from './HintLabel';
import { accountTitle, percentText } from './investText';
import { SignedAmount } from './SignedAmount';

const valueHint =
  'Оценка брокера на день загрузки: бумаги по рыночной цене с накопленным купонным доходом и деньги на счёте. График во вкладке «Результат» — по ценам закрытия дня, поэтому в последний день может немного отличаться.';

// A tile valued by its operations has no broker valuation behind it yet.
const byOperationsHint =
  'Стоимость счёта по операциям: внесено минус выведено, пока портфель не загружен. Когда брокер пришлёт портфель, здесь будет его оценка бумаг и денег на счёте.';

export function InvestAccountTiles({ accounts, total }: { accounts: ReadonlyArray<InvestAccountRow>; total: InvestResult | null }) {
  return (
    <div class="invest-tiles">
      <AutoGrid min={200}>
        {accounts.map((a, i) => (
          <div class="invest-tile" key={`${i}:${a.name}`}>
            <KeyFigure
              label={<HintLabel label={accountTitle(a.name, a.kind)} title="Стоимость счёта" hint={a.by_operations ? byOperationsHint : valueHint} />}
              note={tileNote(a)}
            >
              {a.value !== null ? <Money amount={a.value} currency={a.currency ?? 'RUB'} whole /> : '—'}
            </KeyFigure>
          </div>
        ))}
        {total !== null && <TotalTile row={total} />}
      </AutoGrid>
    </div>
  );
}

function tileNote(a: InvestAccountRow): string {
  if (a.by_operations) return 'по операциям · портфель не загружен';
  if (a.day !== null) return `на ${dotDate(a.day)} · бумаги и деньги · операций ${a.operations}`;
  return `не загружен · операций ${a.operations}`;
}

function TotalTile({ row }: { row: InvestResult }) {
  const note = `${percentText(row.total_pct)} · ${percentText(row.xirr)} годовых${row.day !== null ? ` · на ${dotDate(row.day)}` : ''}`;
  return (
    <div class="invest-tile invest-tile-total">
      <KeyFigure
        label={
          <HintLabel
            label={row.since !== null ? `Итог с ${dotDate(row.since)}` : 'Итог'}
            title="Итог по факту"
            hint="Стоимость + выведено − вложено, с налогами и комиссиями; из чего сложился — во вкладке «Результат»."
          />
        }
        note={note}
      >
        <SignedAmount amount={row.total} whole />
      </KeyFigure>
    </div>
  );
}
