// The plan of the coming payout: how much each envelope and item takes by its rule from
// the balances before the payout, the rest going to savings.
import type { BudgetLine, PayoutPlan } from '../client/records';
import { Button } from '../components/Button';
import { Card, CardHeader, EmptyState } from '../components/layout';
import { Hint, Tooltip } from '../components/tooltip';
import { LinkButton } from '../components/Button';
import { dayMonth } from '../format/days';
import { Money } from '../format/MoneyAmount';
import { needFromPayout, needKind, needTexts, ruleText } from './plan';
import { PayoutTitle } from './PayoutTitle';
import { SalaryLine } from './SalaryLine';
import { NumbersInText } from '../format/NumbersInText';
import { useRovingList } from '../components/rovingList';

const ruleTip =
  'До лимита — доводит остаток до лимита; фикс. сумма — переводит её; по потребности — не пополняется при распределении.';
const transferTip = 'Сколько перевести из выплаты на счёт или статью по правилу строки.';
const afterTip = 'Остаток счёта сразу после переводов распределения.';
const otherDayTip = 'Выписки счёта заканчиваются раньше — остаток на последний день выписок.';

export interface NextPayoutCardProps {
  plan: PayoutPlan;
  hasCurrent: boolean;
  today: string;
  enterBalance: (account: string, day: string) => void;
  openSettings: () => void;
}

export function NextPayoutCard({ plan, hasCurrent, today, enterBalance, openSettings }: NextPayoutCardProps) {
  const beforeDay = dayMonth(plan.before_day, today);
  const right = `${plan.source === null ? 'дни выплат не заданы; ' : `плановый день — ${dayMonth(plan.day, today)}; `}остатки на ${beforeDay}`;
  return (
    <Card class="dist-next">
      <CardHeader
        title={
          <>
            {hasCurrent ? 'Следующая · ' : ''}
            <PayoutTitle plan={plan} today={today} />{' '}
            <Hint
              title="Как считается план"
              text={`Сколько перевести на каждый конверт и статью по остаткам на ${beforeDay}; накопления — остаток выплаты после них.`}
            />
          </>
        }
        right={<span class="dist-grey">{right}</span>}
      />
      <div class="dist-body">
        {plan.has_params ? (
          <PlanTable plan={plan} hasCurrent={hasCurrent} today={today} beforeDay={beforeDay} enterBalance={enterBalance} />
        ) : (
          <EmptyState
            title="Параметры распределения не заданы"
            text="Задайте роли счетов: куда приходит выплата, что пополнять и куда откладывать."
            action={<Button variant="primary" onClick={openSettings}>Задать роли счетов</Button>}
          />
        )}
      </div>
    </Card>
  );
}

function PlanTable({ plan, hasCurrent, today, beforeDay, enterBalance }: {
  plan: PayoutPlan;
  hasCurrent: boolean;
  today: string;
  beforeDay: string;
  enterBalance: (account: string, day: string) => void;
}) {
  const savings = plan.lines.find((l) => l.kind === 'savings');
  const need = needFromPayout(plan);
  const kind = needKind(need);
  const rows = useRovingList('grid');
  return (
    <>
      {hasCurrent && (
        <p class="dist-note">Предварительно: пока переводы текущей выплаты не сделаны, остатки здесь их ещё включают.</p>
      )}
      <SalaryLine plan={plan} today={today} />
      <table class="dist-table">
        <thead>
          <tr>
            <th>Счёт / статья</th>
            <th><Tooltip title="Правило" text={ruleTip}>Правило</Tooltip></th>
            <th class="end">
              <Tooltip
                title="Остаток"
                text={`Остаток счёта на конец ${beforeDay}: накануне выплаты, а если она позже — на сегодня. Выписки счёта кончаются раньше — на их последний день.`}
              >
                {`Остаток на ${beforeDay}`}
              </Tooltip>
            </th>
            <th class="end"><Tooltip title="Перевести" text={transferTip}>Перевести</Tooltip></th>
            <th class="end"><Tooltip title="После" text={afterTip}>После</Tooltip></th>
          </tr>
        </thead>
        <tbody ref={rows}>
          {plan.lines.filter((l) => l.kind !== 'savings').map((line, i) => (
            <tr key={i} class="dist-row">
              <td>{line.name}</td>
              <td><NumbersInText text={ruleText(line)} /></td>
              <td class="end">{line.kind === 'item' ? null : <BalanceCell line={line} plan={plan} today={today} enterBalance={enterBalance} />}</td>
              <td class="end"><TransferCell line={line} /></td>
              <td class="end">{line.kind === 'item' || line.after === null ? null : <Money amount={line.after} whole />}</td>
            </tr>
          ))}
          {savings !== undefined && (
            <tr class="dist-row">
              <td>{savings.name}</td>
              <td>остаток</td>
              <td />
              <td class="end">
                {savings.plan === null ? 'всё остальное' : (
                  <>
                    {plan.salary_estimated && <span class="dist-grey">≈ </span>}
                    <Money amount={savings.plan} whole />
                  </>
                )}
              </td>
              <td />
            </tr>
          )}
        </tbody>
      </table>
      <p class="dist-footer">
        {kind === 'need' ? (
          <>
            {needTexts.needBefore}
            <b><Money amount={need!} whole /></b>
            {needTexts.needAfter}
          </>
        ) : needTexts[kind]}
      </p>
    </>
  );
}

function BalanceCell({ line, plan, today, enterBalance }: {
  line: BudgetLine;
  plan: PayoutPlan;
  today: string;
  enterBalance: (account: string, day: string) => void;
}) {
  if (line.before === null && line.account !== null) {
    const account = line.account;
    return (
      <Tooltip
        title="Нет остатка"
        text={`Остатка счёта на ${dayMonth(plan.before_day, today)} нет: выписки банка его не дают. Введите остаток из приложения банка — план пересчитается.`}
      >
        <LinkButton onClick={() => enterBalance(account, plan.before_day)}>нет остатка · ввести</LinkButton>
      </Tooltip>
    );
  }
  if (line.before === null) return <span class="dist-grey">нет остатка</span>;
  return (
    <>
      <Money amount={line.before} whole />
      {line.before_on !== null && line.before_on !== plan.before_day && (
        <div class="dist-small">
          <Tooltip title="Остаток на другой день" text={otherDayTip}>{`на ${dayMonth(line.before_on, today)}`}</Tooltip>
        </div>
      )}
    </>
  );
}

function TransferCell({ line }: { line: BudgetLine }) {
  if (line.kind === 'buffer') {
    return (
      <>
        —<div class="dist-small">останется на счёте</div>
      </>
    );
  }
  if (line.mode === 'on_demand') return <>—</>;
  if (line.plan === null) return <span class="dist-grey">не посчитать</span>;
  return <Money amount={line.plan} whole />;
}
