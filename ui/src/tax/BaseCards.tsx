// The two tax bases and the ИИС-3 benefits, each a card of rows.
import type { ComponentChildren } from 'preact';
import type { TaxYearReport } from '../client/records';
import { Card, CardHeader } from '../components/layout';
import { Hint } from '../components/tooltip';
import { TaxRows } from './TaxRows';
import { exemptUse, percent } from './taxText';

function BaseCard({ class: cls, title, hintTitle, hint, children }: {
  class: string; title: ComponentChildren; hintTitle: string; hint: string; children: ComponentChildren;
}) {
  return (
    <Card class={`tax-card ${cls}`}>
      <CardHeader title={<>{title} <Hint title={hintTitle} text={hint} /></>} />
      <div class="tax-body">{children}</div>
    </Card>
  );
}

export function MainBaseCard({ report }: { report: TaxYearReport }) {
  return (
    <BaseCard
      class="tax-main"
      title={<>Основная база · <span class="num">{percent(report.salary_rate)}</span></>}
      hintTitle="Основная база"
      hint="Зарплата и проценты иностранных банков. Шкала 13–22 %, ступени 2,4 / 5 / 20 / 50 млн ₽; в заголовке — текущая ступень."
    >
      <TaxRows
        rows={[
          { label: 'Зарплата на счёт', amount: report.salary_net },
          { label: 'Начислено до налога', amount: report.salary_gross, hint: 'Восстановлено по сумме на счёт.' },
          { label: 'НДФЛ с зарплаты', amount: report.salary_tax, hint: 'Удерживает работодатель.' },
          { label: 'Проценты иностранных банков', amount: report.foreign_interest, hint: 'Без необлагаемой суммы, складываются с зарплатой.' },
          { label: 'Доплата по 3-НДФЛ', amount: report.foreign_tax, note: `декларация до 30 апреля ${report.year + 1}, уплата до 15 июля`, total: true },
        ]}
      />
    </BaseCard>
  );
}

export function ExemptBar({ report }: { report: Pick<TaxYearReport, 'russian_interest' | 'exempt'> }) {
  const use = exemptUse(report);
  if (use === null) return null;
  return (
    <div class="tax-exempt">
      <div class="tax-exempt-head">
        <span>Проценты против необлагаемой суммы</span>
        <span class="tax-exempt-percent num">{percent(use.percent)}</span>
      </div>
      <div class="tax-exempt-track">
        <div
          class={use.full ? 'tax-exempt-fill tax-exempt-full' : 'tax-exempt-fill'}
          style={{ width: `${use.ratio * 100}%` }}
        />
      </div>
    </div>
  );
}

export function InvestBaseCard({ report }: { report: TaxYearReport }) {
  return (
    <BaseCard
      class="tax-invest"
      title={<>Инвестиционная база · <span class="num">{percent(report.invest_rate)}</span></>}
      hintTitle="Инвестиционная база"
      hint="Купоны вне ИИС, дивиденды и проценты банков РФ сверх необлагаемой суммы. Шкала 13/15 %: 15 % — с дохода сверх 2,4 млн ₽."
    >
      <TaxRows
        rows={[
          { label: 'Купоны вне ИИС', amount: report.coupons },
          { label: 'Дивиденды', amount: report.dividends },
          { label: 'Удержано брокером', amount: report.broker_withheld, hint: 'С купонов, дивидендов и продаж бумаг.' },
          { label: 'Проценты по вкладам и счетам в банках РФ', amount: report.russian_interest },
          { label: 'Не облагается', amount: report.exempt, whole: true, hint: '1 млн ₽ × наибольшая ключевая ставка ЦБ на 1-е число месяцев года.' },
          { label: 'Облагается сверх лимита', amount: report.interest_base },
          { label: 'Налог с процентов', amount: report.interest_tax, note: `по уведомлению ФНС, уплата до 1 декабря ${report.year + 1}`, total: true },
        ]}
      />
      <ExemptBar report={report} />
    </BaseCard>
  );
}

export function IisCard({ report }: { report: TaxYearReport }) {
  return (
    <BaseCard
      class="tax-iis"
      title="ИИС-3 · льготы"
      hintTitle="Льготы ИИС-3"
      hint="Купоны на ИИС не облагаются, взносы дают возврат НДФЛ с зарплаты."
    >
      <TaxRows
        rows={[
          { label: 'Купоны на ИИС', amount: report.iis_coupons, hint: 'При выплате не облагаются; после минимального срока доход освобождается до 30 млн ₽.' },
          { label: 'Взносы за год', amount: report.iis_contributed, hint: 'Вычет — с суммы до 400 000 ₽, общей с ПДС, НПО и страхованием жизни.' },
          { label: 'Возврат НДФЛ за взносы', amount: report.iis_refund, hint: 'Из налога с зарплаты по вашей ставке.', total: true },
        ]}
      />
    </BaseCard>
  );
}
