// The result tab: the result of each account and of all of them, and the value by day.
import { LineChart } from '../charts/LineChart';
import type { InvestHistoryDay, InvestResult } from '../client/records';
import { Card, CardHeader } from '../components/layout';
import { dayMonth, dotDate } from '../format/days';
import { money, toKopecks } from '../format/money';
import { Money } from '../format/MoneyAmount';
import { axisNumber } from '../format/numbers';
import { HintLabel } from './HintLabel';
import { percentText } from './investText';
import { monthTickOfDay, spansYears } from '../format/monthTicks';
import { overInvested } from './investView';
import { SignedAmount } from './SignedAmount';
import { NumbersInText } from '../format/NumbersInText';

type Figure = 'invested' | 'withdrawn' | 'value' | 'coupons' | 'dividends' | 'taxes' | 'fees' | 'price';

const resultRows: ReadonlyArray<{ key: Figure; label: string; signed: boolean }> = [
  { key: 'invested', label: 'Вложено', signed: false },
  { key: 'withdrawn', label: 'Выведено', signed: false },
  { key: 'value', label: 'Стоимость', signed: false },
  { key: 'coupons', label: 'Купоны', signed: true },
  { key: 'dividends', label: 'Дивиденды', signed: true },
  { key: 'taxes', label: 'Налоги', signed: true },
  { key: 'fees', label: 'Комиссии', signed: true },
  { key: 'price', label: 'Изменение цены', signed: true },
];

function ResultCell({ amount, signed }: { amount: string; signed: boolean }) {
  if (toKopecks(amount) === 0n) return <>—</>;
  return signed ? <SignedAmount amount={amount} zeroNeutral /> : <Money amount={amount} />;
}

export function ResultsTable({ results }: { results: ReadonlyArray<InvestResult> }) {
  return (
    <Card class="invest-results">
      <CardHeader
        title={
          <HintLabel
            label="Результат по факту"
            title="Как считается итог"
            hint="Стоимость — оценка брокера на день загрузки: бумаги и деньги на счёте, как в сводке. Итог = стоимость + выведено − вложено. Годовая доходность учитывает, когда вносились деньги (XIRR). Изменение цены — остаток итога: переоценка бумаг и результат продаж, включая НКД, уплаченный при покупке."
          />
        }
        right="по операциям брокера"
      />
      <div class="invest-body invest-scroll">
        <table class="invest-table">
          <thead>
            <tr>
              <th />
              {results.map((r, i) => (
                <th key={`${i}:${r.label}`} class="end">
                  <span class="invest-result-label">{r.label}</span>
                  {r.since !== null && <span class="invest-small">{`с ${dotDate(r.since)}`}</span>}
                  {r.day !== null && <span class="invest-small">{`по ${dotDate(r.day)}`}</span>}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {resultRows.map((row) => (
              <tr key={row.key}>
                <th scope="row">{row.label}</th>
                {results.map((r, i) => (
                  <td key={i} class="end"><ResultCell amount={r[row.key]} signed={row.signed} /></td>
                ))}
              </tr>
            ))}
            <tr class="invest-total-row">
              <th scope="row">Итог</th>
              {results.map((r, i) => (
                <td key={i} class="end">
                  <SignedAmount amount={r.total} zeroNeutral />
                  <span class="invest-small"><NumbersInText text={`${percentText(r.total_pct)} · ${percentText(r.xirr)} годовых`} /></span>
                </td>
              ))}
            </tr>
          </tbody>
        </table>
      </div>
    </Card>
  );
}

const whole = (amount: string, sign = false) => money(amount, 'RUB', { whole: true, sign });

interface DayPoint {
  value: number;
  day: InvestHistoryDay;
}

export function ValueByDayChart({ history, today }: { history: ReadonlyArray<InvestHistoryDay>; today: string }) {
  const last = history[history.length - 1]!;
  const points: DayPoint[] = history.map((day) => ({ value: Number(day.value), day }));
  const yearly = spansYears(history.map((d) => d.day));
  return (
    <Card class="invest-history">
      <CardHeader
        title={
          <HintLabel
            label="Стоимость по дням"
            title="Что входит в стоимость"
            hint="Деньги и бумаги всех счетов брокера по дням. Бумаги — по цене закрытия дня, облигации с накопленным купонным доходом, поэтому в последний день стоимость может немного отличаться от оценки брокера в сводке. Рост в дни пополнений — внесённые деньги, а не доход. Справа: стоимость на последний день · внесено чистыми · разница — результат на день."
          />
        }
        right={`на ${dayMonth(last.day, today)}: ${whole(last.value)} · внесено ${whole(last.invested)} · ${whole(overInvested(last), true)}`}
      />
      <div class="invest-body">
        <LineChart
          label="Стоимость портфеля по дням"
          points={points}
          xLabel={(p, i, all, drawn) => {
            const starts = i === 0 ? p.day.day.endsWith('-01') : all[i - 1]!.day.day.slice(5, 7) !== p.day.day.slice(5, 7);
            return starts ? monthTickOfDay(p.day.day, drawn === null ? null : all[drawn]!.day.day, yearly) : null;
          }}
          tickLabel={axisNumber}
          tip={(p) => (
            <>
              <div class="invest-tip-title">{dayMonth(p.day.day, today)}</div>
              <div class="num">{whole(p.day.value)}</div>
              <div><NumbersInText text={`бумаги ${whole(p.day.securities)}`} /></div>
              <div><NumbersInText text={`деньги ${whole(p.day.cash)}`} /></div>
              <div><NumbersInText text={`внесено ${whole(p.day.invested)} · ${whole(overInvested(p.day), true)}`} /></div>
            </>
          )}
        />
      </div>
    </Card>
  );
}
