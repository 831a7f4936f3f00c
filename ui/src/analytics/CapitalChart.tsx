// Capital over the range: dashed where a balance is not confirmed, banded over months whose
// money partly sat on accounts the books do not have.
import { LineChart, type LinePoint } from '../charts/LineChart';
import type { CapitalDay, MonthSummary } from '../client/records';
import { LinkButton } from '../components/Button';
import { Card, CardHeader } from '../components/layout';
import { Hint } from '../components/tooltip';
import { dayMonth } from '../format/days';
import { approxRub, money, toKopecks } from '../format/money';
import { monthAnchors, monthTickOfDay, spansYears } from '../format/monthTicks';
import { axisNumber } from '../format/numbers';
import { useNavigation } from '../navigation/navigation';
import { CAPITAL_GAP_THRESHOLD, difference, gapMonths, whole } from './months';
import { TipLine, TipNote, TipTitle } from './TipLines';
import { NumbersInText } from '../format/NumbersInText';

interface CapitalPoint extends LinePoint {
  day: CapitalDay;
  month: MonthSummary | undefined;
}

const dayText = (day: string) => dayMonth(day, day);

const bandHint = `Своих переводов без пары за месяц больше чем на ${money(CAPITAL_GAP_THRESHOLD, 'RUB', { whole: true })}: деньги лежали на счетах, которых нет в Корвелине, — капитал в эти дни неполон.`;

export function capitalPoints(capital: ReadonlyArray<CapitalDay>, months: ReadonlyArray<MonthSummary>): CapitalPoint[] {
  if (capital.every((d) => toKopecks(d.rub) === 0n && d.by_currency.length === 0)) return [];
  const flagged = gapMonths(months);
  const byMonth = new Map(months.map((m) => [m.month, m]));
  return capital.map((d) => {
    const month = d.day.slice(0, 7);
    return { value: Number(d.rub), dashed: d.unknown, flag: flagged.has(month), day: d, month: byMonth.get(month) };
  });
}

// One label per month, under that month's bar of the chart above; with the year where the
// range spans years.
export function capitalAxis(points: ReadonlyArray<CapitalPoint>) {
  const days = points.map((p) => p.day.day);
  const middles = monthAnchors(days);
  const yearly = spansYears(days);
  return (p: CapitalPoint, i: number, all: ReadonlyArray<CapitalPoint>, drawn: number | null): string | null =>
    middles.has(i) ? monthTickOfDay(p.day.day, drawn === null ? null : all[drawn]!.day.day, yearly) : null;
}

function PointTip({ point }: { point: CapitalPoint }) {
  const { day, month } = point;
  return (
    <>
      <TipTitle>{dayText(day.day)}</TipTitle>
      <div class="num">{approxRub(day.rub)}</div>
      {day.by_currency.length > 1 &&
        day.by_currency.map((c) => <TipLine key={c.currency} label={c.currency}>{money(c.amount, c.currency, { whole: true })}</TipLine>)}
      {day.missing.length > 0 && <TipNote>{`без остатка: ${day.missing.join(', ')}`}</TipNote>}
      {day.unknown && <TipNote warning>нет выписок — не подтверждено</TipNote>}
      {point.flag && month && (
        <TipNote warning>
          {`счета, которых нет в Корвелине, за месяц: ушло ${whole(month.unmatched_out_rub)}, пришло ${whole(month.unmatched_in_rub)}`}
        </TipNote>
      )}
    </>
  );
}

export function CapitalChart({ capital, months }: { capital: ReadonlyArray<CapitalDay>; months: ReadonlyArray<MonthSummary> }) {
  const { navigate } = useNavigation();
  const points = capitalPoints(capital, months);
  const first = points[0]?.day;
  const last = points.at(-1)?.day;
  const known = last === undefined ? -1 : points.findIndex((p) => p.day.missing.length <= last.missing.length);
  const partlyKnownUntil = known > 0 ? points[known]!.day.day : null;
  const banded = points.some((p) => p.flag);
  return (
    <Card class="analytics-card capital-chart">
      <CardHeader
        title={<>Капитал <Hint title="Что такое капитал" text="Сумма остатков всех счетов ≈ ₽ по курсу ЦБ каждого дня; в подсказке на графике — по валютам. Пунктир — остаток какого-то счёта не подтверждён выписками." /></>}
        right={first && last ? (
          <span class="analytics-aside">
            <NumbersInText text={`${approxRub(last.rub)} · ${whole(difference(last.rub, first.rub), true)} за период`} />
          </span>
        ) : undefined}
      />
      <div class="analytics-body">
        <LineChart
          label="Капитал по дням, в рублях по курсу ЦБ"
          points={points}
          xLabel={capitalAxis(points)}
          tickLabel={axisNumber}
          tip={(p) => <PointTip point={p} />}
          emptyText="Счетов с остатками пока нет — загрузите выписки"
        />
        {partlyKnownUntil !== null && (
          <p class="analytics-line">
            {`До ${dayText(partlyKnownUntil)} остатки известны не у всех счетов`}{' '}
            <Hint title="Рост в начале графика" text="Рост в начале — появление счёта в данных, а не деньги: пока остатки известны не у всех счетов, линия ниже настоящей." />
          </p>
        )}
        {banded && (
          <p class="analytics-line">
            Полосой — месяцы, где капитал неполон <Hint title="Полоса на графике" text={bandHint} />{' '}
            <LinkButton onClick={() => navigate({ page: 'completeness' })}>Полнота данных</LinkButton>
          </p>
        )}
        {last && last.missing.length > 0 && (
          <p class="analytics-line capital-missing">{`Без остатка, в капитал не вошли: ${last.missing.join(', ')}.`}</p>
        )}
      </div>
    </Card>
  );
}
