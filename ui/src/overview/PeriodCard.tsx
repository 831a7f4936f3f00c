// Income and spending of the period, with what stays outside the totals.
import type { PeriodSummary } from '../client/records';
import { LinkButton } from '../components/Button';
import { AutoGrid, Card, CardHeader, KeyFigure } from '../components/layout';
import { Hint } from '../components/tooltip';
import { money, toKopecks } from '../format/money';
import { NumbersInText } from '../format/NumbersInText';
import { useNavigation } from '../navigation/navigation';
import { differenceNote, differenceText, incomeNote, periodFigures } from './figures';

const totalsHint =
  'Свои переводы, конвертации и движения вне итогов не входят: это движение между своими счетами. Валюта — по курсу ЦБ на день операции; если банк сам перевёл в рубли — по его сумме.';

const whole = (amount: string, sign = false) => money(amount, 'RUB', { whole: true, sign });
const positive = (amount: string) => toKopecks(amount) > 0n;

export function PeriodCard({ period }: { period: PeriodSummary }) {
  const { navigate } = useNavigation();
  const figures = periodFigures(period);
  const { untracked } = period;
  const moved = [
    positive(untracked.out_rub) && `ушло ${whole(untracked.out_rub)}`,
    positive(untracked.in_rub) && `пришло ${whole(untracked.in_rub)}`,
  ].filter((t): t is string => typeof t === 'string');
  return (
    <Card class="period-card">
      <CardHeader title={<>За период <Hint title="Что входит в итоги" text={totalsHint} /></>} />
      <div class="overview-body">
        <AutoGrid min={150}>
          <KeyFigure label="Поступления" note={incomeNote(figures)}>
            <span class="figure-good">{whole(period.income_rub)}</span>
          </KeyFigure>
          <KeyFigure label="Траты">{whole(period.spending_rub)}</KeyFigure>
          <KeyFigure label="Поступления − траты" note={differenceNote(figures)}>{differenceText(figures)}</KeyFigure>
        </AutoGrid>
        {period.outside.length > 0 && (
          <p class="period-line">
            <LinkButton onClick={() => navigate({ page: 'feed', filter: { group: 'вне итогов' } })}>Вне итогов</LinkButton>
            {period.outside.map((c) => (
              <span key={c.name} class="period-item">
                <span class="sensitive">{c.name}</span> <span class="num">{whole(c.rub, true)}</span>
              </span>
            ))}
          </p>
        )}
        {untracked.count > 0 && (
          <p class="period-line">
            <LinkButton onClick={() => navigate({ page: 'completeness' })}>На свои счета без выписок</LinkButton>
            {moved.map((text) => <span key={text} class="period-item"><NumbersInText text={text} /></span>)}
          </p>
        )}
      </div>
    </Card>
  );
}
