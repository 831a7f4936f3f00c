import type { PayoutPlan } from '../client/records';
import { Hint } from '../components/tooltip';
import { dayMonth } from '../format/days';
import { Money } from '../format/MoneyAmount';

const estimateHint =
  'Последняя выплата источника за тот же день месяца, а если такой не было — последняя. Точная сумма — когда выплата придёт.';

// "Выплата = …", then what the plan distributes: the income account's balance plus the payout.
export function SalaryLine({ plan, today }: { plan: PayoutPlan; today: string }) {
  return (
    <div class="dist-salary">
      <span class="dist-salary-part">
        {`Выплата ${plan.salary_estimated ? '≈' : '='} `}
        {plan.salary === null ? 'неизвестна' : <b><Money amount={plan.salary} whole /></b>}
        {plan.salary_estimated && (
          <>
            {' '}
            <Hint title="Оценка выплаты" text={estimateHint} />
          </>
        )}
      </span>
      <span class="dist-salary-part">
        {'Доступно = остаток '}
        {plan.income_before === null ? 'неизвестен' : <Money amount={plan.income_before} whole />}
        <span class="dist-grey">{` на ${dayMonth(plan.before_day, today)}`}</span>
        {' + выплата'}
        {plan.available !== null && (
          <>
            {' = '}
            <b><Money amount={plan.available} whole /></b>
          </>
        )}
      </span>
    </div>
  );
}
