// The bonds tab: the summary of the bonds, selling now against holding, and the payments
// still to come.
import { BarChart, type BarGroup } from '../charts/BarChart';
import type { BondSummary, CouponMonth, HoldTotals } from '../client/records';
import { AutoGrid, Card, CardHeader, KeyFigure } from '../components/layout';
import { dotDate } from '../format/days';
import { money, toKopecks } from '../format/money';
import { Money } from '../format/MoneyAmount';
import { monthBarLabel } from '../format/monthTicks';
import { axisNumber } from '../format/numbers';
import { yearTotal } from './investView';
import { HintLabel } from './HintLabel';
import { monthAxisLabel, monthNames, monthYearShort, percentText, realYield } from './investText';
import { SignedAmount } from './SignedAmount';
import { NumbersInText } from '../format/NumbersInText';

const estimatedText = 'Плавающие купоны после фиксации — оценка по последнему известному.';
const whole = (amount: string) => money(amount, 'RUB', { whole: true });

export function BondSummaryCard({ summary, asOf }: { summary: BondSummary; asOf: string | null }) {
  const real = realYield(summary.ytm, summary.inflation);
  const macro = summary.macro_month;
  return (
    <Card class="invest-summary">
      <div class="invest-body invest-body-top">
        <AutoGrid min={180}>
          <KeyFigure
            label={<HintLabel label="Облигации" hint="Только облигации портфеля — без фондов, акций и денег на счёте: по рыночной цене с накопленным купонным доходом на день загрузки." />}
            note={asOf !== null ? `на ${dotDate(asOf)} · по рынку, с НКД` : 'по рынку, с НКД'}
          >
            <Money amount={summary.bonds_value} whole />
          </KeyFigure>
          <KeyFigure
            label={<HintLabel label="Доходность к погашению" hint="Годовая, если держать бумаги до погашения и получать купоны по графику. Реальная — с поправкой на инфляцию: (1 + доходность) / (1 + инфляция) − 1." />}
            note={real === null ? 'нет данных об инфляции ЦБ' : `реальная ${percentText(real)} · инфляция ${percentText(summary.inflation, 2)}`}
          >
            {percentText(summary.ytm)}
          </KeyFigure>
          <KeyFigure
            label={summary.estimated ? <HintLabel label="Купоны за 12 месяцев" hint={estimatedText} /> : 'Купоны за 12 месяцев'}
            note={`после 13 %: ${whole(summary.coupons_year_net)}`}
          >
            <Money amount={summary.coupons_year} whole />
          </KeyFigure>
          <KeyFigure
            label={<HintLabel label="Доход до погашения" hint={`Купоны и номинал минус текущая стоимость.${summary.estimated ? ` ${estimatedText}` : ''}`} />}
            note={`после 13 %: ${whole(summary.potential_net)}${summary.horizon !== null ? ` · до ${dotDate(summary.horizon)}` : ''}`}
          >
            <Money amount={summary.potential} whole />
          </KeyFigure>
        </AutoGrid>
        {summary.key_rate !== null && (
          <p class="invest-grey invest-key-rate">
            <NumbersInText text={`Ключевая ставка ЦБ ${percentText(summary.key_rate, 2)}`} />
            {macro !== null && ` (${monthNames[Number(macro.slice(5, 7)) - 1] ?? ''} ${macro.slice(0, 4)})`}
          </p>
        )}
      </div>
    </Card>
  );
}

export function HoldCard({ hold, asOf }: { hold: HoldTotals; asOf: string | null }) {
  return (
    <Card class="invest-hold">
      <CardHeader
        title={
          <HintLabel
            label="Облигации: продать сейчас или держать до погашения"
            title="Почему «сейчас» бывает в минусе"
            hint="Цена облигации меняется вместе со ставками: выросли ставки — цена упала, и «сейчас» показывает минус. Это не убыток, если держать бумагу: к погашению цена подтягивается к номиналу, а эмитент платит купоны и номинал по графику. Реальный риск — эмитент перестанет платить; он — в карточке «Риск дефолта»."
          />
        }
        right={`${asOf !== null ? `на ${dotDate(asOf)} · ` : ''}до налога`}
      />
      <div class="invest-body">
        <AutoGrid min={180}>
          <KeyFigure label="Уплачено за бумаги" note={`купонов уже получено ${whole(hold.received)}`}>
            <Money amount={hold.paid} whole />
          </KeyFigure>
          <KeyFigure label="Придёт по графику" note="купоны и номинал">
            <Money amount={hold.to_come} whole />
          </KeyFigure>
          <KeyFigure label="Если продать сейчас" note="по рыночной цене, с полученными купонами">
            <SignedAmount amount={hold.sell_now} whole />
          </KeyFigure>
          <KeyFigure
            label="Если держать до погашения"
            note={hold.xirr !== null ? `${percentText(hold.xirr)} годовых от цены покупки` : 'от цены покупки'}
          >
            <SignedAmount amount={hold.total} whole />
          </KeyFigure>
        </AutoGrid>
      </div>
    </Card>
  );
}

const paymentSeries = [
  { key: 'coupons', label: 'Купоны', color: 'var(--series-1)' },
  { key: 'principal', label: 'Номинал', color: 'var(--series-2)' },
];

export function FuturePaymentsCard({ months, years }: { months: ReadonlyArray<CouponMonth>; years: ReadonlyArray<CouponMonth> }) {
  const groups: BarGroup[] = months.map((m, i) => ({
    key: m.month,
    label: monthAxisLabel(m.month, i),
    values: [Number(m.coupons), Number(m.principal)],
  }));
  return (
    <Card class="invest-payments">
      <CardHeader
        title={<HintLabel label="Будущие платежи" hint="Купоны и возврат номинала облигаций: по месяцам на 24 месяца, в таблице — по годам до последнего погашения." />}
        right="до налога"
      />
      <div class="invest-body">
        <BarChart
          label="Будущие платежи по облигациям по месяцам: купоны и номинал"
          series={paymentSeries}
          groups={groups}
          height={180}
          tickLabel={axisNumber}
          xLabel={monthBarLabel(months.map((m) => m.month))}
          emptyText="Платежей в ближайшие 24 месяца нет"
          tip={(_g, i) => {
            const m = months[i]!;
            return (
              <>
                <div class="invest-tip-title">{monthYearShort(m.month)}</div>
                <div>{`купоны ${whole(m.coupons)}`}</div>
                {toKopecks(m.principal) > 0n && <div>{`номинал ${whole(m.principal)}`}</div>}
              </>
            );
          }}
        />
        {years.length > 0 && (
          <table class="invest-table invest-years">
            <thead>
              <tr><th>Год</th><th class="end">Купоны</th><th class="end">Номинал</th><th class="end">Всего</th></tr>
            </thead>
            <tbody>
              {years.map((y) => (
                <tr key={y.month}>
                  <td>{y.month}</td>
                  <td class="end"><Money amount={y.coupons} whole /></td>
                  <td class="end">{toKopecks(y.principal) === 0n ? '—' : <Money amount={y.principal} whole />}</td>
                  <td class="end"><Money amount={yearTotal(y)} whole /></td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </Card>
  );
}
