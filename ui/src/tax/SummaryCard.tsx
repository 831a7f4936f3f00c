// The year at a glance: the tax, the salary's rate, what to pay oneself, the ИИС refund,
// and where the salary's rate is heading.
import type { SalaryForecast, SelfPayItem, TaxYearReport } from '../client/records';
import { AutoGrid, Card, KeyFigure } from '../components/layout';
import { Hint } from '../components/tooltip';
import { dayMonth } from '../format/days';
import { forecastHintText, forecastLead, forecastOutcome, percent, rateDayText, wholeRub } from './taxText';
import { NumbersInText } from '../format/NumbersInText';

export function SelfPayList({ items, today }: { items: ReadonlyArray<SelfPayItem>; today: string }) {
  if (items.length === 0) return <>ничего — налог удерживают работодатель и брокер</>;
  const withAmount = items.length > 1;
  return (
    <ul class="tax-self-pay">
      {items.map((item, i) => (
        <li key={i} class="tax-self-pay-item">
          <span class="tax-self-pay-what">{withAmount ? <NumbersInText text={`${item.what} — ${wholeRub(item.amount)}`} /> : item.what}</span>
          <span class="tax-self-pay-how">{`${item.how}, уплата до ${dayMonth(item.due, today)}`}</span>
        </li>
      ))}
    </ul>
  );
}

export function SalaryForecastLine({ forecast }: { forecast: SalaryForecast }) {
  const lead = forecastLead(forecast);
  return (
    <p class="tax-forecast">
      <span class="tax-forecast-text">
        <span class="tax-forecast-lead">{lead.grey}</span>
        <NumbersInText text={`${lead.rest} ${forecastOutcome(forecast)}`} />
      </span>{' '}
      <Hint title="Прогноз ставки" text={forecastHintText(forecast)} />
    </p>
  );
}

export function SummaryCard({ report, today }: { report: TaxYearReport; today: string }) {
  return (
    <Card class="tax-summary">
      <div class="tax-body">
        <AutoGrid min={170}>
          <KeyFigure label={`НДФЛ за ${report.year}`} note="расчёт: с зарплаты, у брокера и самому">
            {wholeRub(report.total)}
          </KeyFigure>
          <KeyFigure label={`Ставка зарплаты ${rateDayText(report.as_of, today)}`} note="по ней облагается следующий рубль">
            {percent(report.salary_rate)}
          </KeyFigure>
          <KeyFigure label="Доплатить самому" note={<SelfPayList items={report.self_pay} today={today} />}>
            {wholeRub(report.self_pay_total)}
          </KeyFigure>
          <KeyFigure label="Вернётся по ИИС" note={`за взносы ${wholeRub(report.iis_contributed)}`}>
            {wholeRub(report.iis_refund)}
          </KeyFigure>
        </AutoGrid>
        {report.forecast !== null && <SalaryForecastLine forecast={report.forecast} />}
      </div>
    </Card>
  );
}
