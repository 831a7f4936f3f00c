// Received payouts, newest first, each with its plan against what was actually moved.
import { useState } from 'preact/hooks';
import type { PayoutPlan } from '../client/records';
import { Button } from '../components/Button';
import { Card, CardHeader, EmptyState } from '../components/layout';
import { Hint, Tooltip } from '../components/tooltip';
import { dayMonth } from '../format/days';
import { Money } from '../format/MoneyAmount';
import { useNavigation } from '../navigation/navigation';
import { isOffPlan, ruleText } from './plan';
import { PayoutTitle } from './PayoutTitle';
import { NumbersInText } from '../format/NumbersInText';
import { useRovingList } from '../components/rovingList';

const availableTip = 'Остаток счёта прихода до выплаты плюс сама выплата — из этого распределяются переводы.';
const factHint =
  'Чистый приток своих переводов со дня выплаты до дня перед следующей; у буфера — остаток счёта прихода после них. Жёлтым — расхождение с планом.';

export function PastPayouts({ payouts, today }: { payouts: readonly PayoutPlan[]; today: string }) {
  const { navigate } = useNavigation();
  const [chosen, setChosen] = useState(0);
  const list = useRovingList();
  if (payouts.length === 0) {
    return (
      <Card>
        <EmptyState
          title="Выплат за полгода не найдено"
          text="Отметьте источник «распределять» в справочнике (стороны)."
          action={<Button variant="primary" onClick={() => navigate({ page: 'directory' })}>Открыть справочник</Button>}
        />
      </Card>
    );
  }
  const at = Math.min(chosen, payouts.length - 1);
  return (
    <div class="dist-past">
      <ul class="dist-past-list" aria-label="Прошлые выплаты" ref={list}>
        {payouts.map((p, i) => (
          <li key={i}>
            <button
              type="button"
              class={i === at ? 'dist-past-entry dist-past-entry-on' : 'dist-past-entry'}
              data-list-item
              aria-current={i === at ? 'true' : undefined}
              onClick={() => setChosen(i)}
            >
              <span class="dist-past-when">
                <span class="dist-past-day">{dayMonth(p.nominal ?? p.day, today)}</span>
                {p.source !== null && <span class="dist-small sensitive">{p.source}</span>}
              </span>
              {p.salary !== null && <Money amount={p.salary} whole />}
            </button>
          </li>
        ))}
      </ul>
      <PastPayoutCard plan={payouts[at]!} today={today} />
    </div>
  );
}

function PastPayoutCard({ plan, today }: { plan: PayoutPlan; today: string }) {
  const savings = plan.lines.find((l) => l.kind === 'savings');
  const factTo = plan.fact_to !== null && plan.fact_to !== plan.day ? `, переводы по ${dayMonth(plan.fact_to, today)}` : '';
  return (
    <Card class="dist-past-card">
      <CardHeader
        title={<PayoutTitle plan={plan} today={today} />}
        right={<span class="dist-grey">{`пришла ${dayMonth(plan.day, today)}${factTo}`}</span>}
      />
      <div class="dist-body">
        <div class="dist-figures">
          <span>{'Зарплата '}<Money amount={plan.salary ?? '0.00'} whole /></span>
          {plan.available !== null && (
            <span>
              <Tooltip title="Доступно" text={availableTip}>Доступно</Tooltip>
              {' '}
              <Money amount={plan.available} whole />
            </span>
          )}
          {savings?.fact != null && <span>{'В накопления '}<Money amount={savings.fact} whole /></span>}
        </div>
        {!plan.has_params && (
          <p class="dist-note">Параметров на этот день не было — показан только факт: куда ушли деньги.</p>
        )}
        <table class="dist-table">
          <thead>
            <tr>
              <th>Счёт / статья</th>
              <th>Правило</th>
              <th class="end">План</th>
              <th class="end">Факт <Hint title="Как считается факт" text={factHint} /></th>
            </tr>
          </thead>
          <tbody>
            {plan.lines.map((line, i) => (
              <tr key={i} class="dist-row">
                <td>{line.name}</td>
                <td><NumbersInText text={ruleText(line)} /></td>
                <td class="end">{line.plan === null ? '—' : <Money amount={line.plan} whole />}</td>
                <td class={isOffPlan(line) ? 'end dist-off-plan' : 'end'}>
                  {line.fact === null ? '—' : <Money amount={line.fact} whole />}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </Card>
  );
}
