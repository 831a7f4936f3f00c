// The payout whose plan is still being carried out: each transfer against what the
// statements show was moved.
import type { BudgetAccountRow, BudgetLine, PayoutPlan } from '../client/records';
import { Badge } from '../components/badges';
import { Button } from '../components/Button';
import { Card, CardHeader } from '../components/layout';
import { Hint, Tooltip } from '../components/tooltip';
import { dayMonth } from '../format/days';
import { Money } from '../format/MoneyAmount';
import { statusTones, type LineStatus } from './labels';
import { PayoutTitle } from './PayoutTitle';
import { doneFooter, headingRemaining, isNegative, lineTitle, ruleText, statusText, unsigned } from './plan';
import { SalaryLine } from './SalaryLine';
import { NumbersInText } from '../format/NumbersInText';
import { useRovingList } from '../components/rovingList';

const currentHint =
  'Выплата остаётся текущей, пока по её плану не всё переведено; с приходом следующей — уходит в «Прошлые выплаты». Отметка — по своим переводам из загруженных выписок со дня выплаты до следующей, допуск — рубль: часть суммы — «частично», больше плана — «сделано».';
const movedTip =
  'Чистый приток своих переводов на счёт по выпискам за дни распределения; у снятия из накоплений — отток с них.';

export interface CurrentPayoutCardProps {
  plan: PayoutPlan;
  accounts: readonly BudgetAccountRow[];
  today: string;
  enterBalance: (account: string, day: string) => void;
  openSettings: () => void;
}

type JudgedLine = BudgetLine & { status: LineStatus };

export function CurrentPayoutCard({ plan, accounts, today, enterBalance, openSettings }: CurrentPayoutCardProps) {
  const lines = plan.lines.filter((l): l is JudgedLine => l.status !== null);
  const footer = doneFooter(plan);
  const remaining = headingRemaining(plan);
  const came = `пришла ${dayMonth(plan.day, today)}${plan.fact_to === null ? '' : `; переводы по выпискам по ${dayMonth(plan.fact_to, today)}`}`;
  const rows = useRovingList('grid');
  return (
    <Card class="dist-current">
      <CardHeader
        title={
          <>
            <PayoutTitle plan={plan} today={today} />
            {remaining !== null && <>{' — осталось перевести '}<span class="num">{remaining}</span></>}{' '}
            <Hint title="Текущая выплата" text={currentHint} />
          </>
        }
        right={<span class="dist-grey">{came}</span>}
      />
      <div class="dist-body">
        <SalaryLine plan={plan} today={today} />
        <table class="dist-table">
          <thead>
            <tr>
              <th>Перевод</th>
              <th>Правило</th>
              <th class="end">Сумма</th>
              <th class="end"><Tooltip title="Переведено" text={movedTip}>Переведено</Tooltip></th>
              <th>Отметка</th>
            </tr>
          </thead>
          <tbody ref={rows}>
            {lines.map((line, i) => (
              <tr key={i} class={line.status === 'done' ? 'dist-row dist-row-done' : 'dist-row'}>
                <td>{lineTitle(line, plan, accounts)}</td>
                <td><NumbersInText text={ruleText(line)} /></td>
                <td class="end">{sumCell(line)}</td>
                <td class="end">{movedCell(line)}</td>
                <td><StatusCell line={line} plan={plan} enterBalance={enterBalance} openSettings={openSettings} /></td>
              </tr>
            ))}
          </tbody>
        </table>
        <p class="dist-footer">
          {footer.lead}
          {footer.remaining !== null && (
            <>
              {'; осталось перевести '}
              <b class="num">{footer.remaining}</b>
            </>
          )}
          {footer.tail}
        </p>
      </div>
    </Card>
  );
}

function sumCell(line: BudgetLine) {
  if (line.kind === 'buffer') return '—';
  if (line.plan === null) return 'не посчитать';
  return <Money amount={unsigned(line.plan)} whole />;
}

function movedCell(line: BudgetLine) {
  if (line.kind === 'buffer' || line.fact === null) return null;
  return <Money amount={isNegative(line.plan) ? unsigned(line.fact) : line.fact} whole />;
}

function StatusCell({ line, plan, enterBalance, openSettings }: {
  line: JudgedLine;
  plan: PayoutPlan;
  enterBalance: (account: string, day: string) => void;
  openSettings: () => void;
}) {
  if (line.status === 'unknown') {
    if (line.kind === 'expense' && line.before === null && line.account !== null) {
      const account = line.account;
      return (
        <Button variant="ghost" size="sm" onClick={() => enterBalance(account, line.before_on ?? plan.before_day)}>
          нет остатка · ввести остаток
        </Button>
      );
    }
    if (line.plan === null) return <span class="dist-grey">посчитается после ввода остатков</span>;
    return <Button variant="ghost" size="sm" onClick={openSettings}>счёт статьи не задан — указать</Button>;
  }
  return (
    <span class="dist-status">
      <Badge tone={statusTones[line.status]}>{statusText(line)}</Badge>
      {line.status === 'partial' && line.remaining !== null && (
        <span class="dist-grey">
          {'осталось '}
          <Money amount={line.remaining} whole />
        </span>
      )}
    </span>
  );
}
