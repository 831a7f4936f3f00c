// Income and spending by month, their full-month averages and the savings share. A column
// opens the overview of its month.
import { BarChart, type BarSeries } from '../charts/BarChart';
import type { MonthSummary } from '../client/records';
import { useBooks } from '../client/books';
import { AutoGrid, Card, CardHeader, KeyFigure } from '../components/layout';
import { Hint } from '../components/tooltip';
import { toKopecks } from '../format/money';
import { monthBarLabel } from '../format/monthTicks';
import { axisNumber } from '../format/numbers';
import { useNavigation } from '../navigation/navigation';
import { periodOf } from '../period/periods';
import { averageAside, difference, monthlyFigures, monthTick, monthTitle, percentText, sharePercent, whole } from './months';
import { TipLine, TipTitle } from './TipLines';

const series: BarSeries[] = [
  { key: 'income', label: 'Поступления', color: 'var(--series-1)' },
  { key: 'spending', label: 'Траты', color: 'var(--series-2)' },
];

function MonthTip({ month }: { month: MonthSummary }) {
  const left = difference(month.income_rub, month.spending_rub);
  const share = sharePercent(left, month.income_rub);
  return (
    <>
      <TipTitle>{monthTitle(month)}</TipTitle>
      <TipLine label="Поступления" color={series[0]!.color}>{whole(month.income_rub)}</TipLine>
      <TipLine label="Траты" color={series[1]!.color}>{whole(month.spending_rub)}</TipLine>
      <TipLine label="Остаток">{share === null ? whole(left) : `${whole(left)} · ${percentText(share)}`}</TipLine>
      {toKopecks(month.outside_rub) !== 0n && <TipLine label="Вне итогов">{whole(month.outside_rub, true)}</TipLine>}
    </>
  );
}

export function IncomeSpendingChart({ months }: { months: ReadonlyArray<MonthSummary> }) {
  const { setPeriod, today } = useBooks();
  const { navigate } = useNavigation();
  const f = monthlyFigures(months);
  return (
    <Card class="analytics-card income-spending">
      <CardHeader
        title={<>Поступления и траты по месяцам <Hint title="Как читать" text="Средние и доля сбережений — за полные месяцы; неполный месяц бледнее. Столбец открывает Обзор за этот месяц." /></>}
        right={<span class="analytics-aside">{averageAside(months)}</span>}
      />
      <div class="analytics-body">
        <AutoGrid min={140}>
          <KeyFigure label="Поступления в месяц">{whole(f.income)}</KeyFigure>
          <KeyFigure label="Траты в месяц">{whole(f.spending)}</KeyFigure>
          <KeyFigure label="Остаётся в месяц">{whole(f.left)}</KeyFigure>
          <KeyFigure label="Доля сбережений" note="от поступлений">{percentText(f.savings)}</KeyFigure>
        </AutoGrid>
        <BarChart
          label="Поступления и траты по месяцам"
          series={series}
          groups={months.map((m, i) => ({
            key: m.month,
            label: monthTick(m.month, i),
            values: [Number(m.income_rub), Number(m.spending_rub)],
            faded: m.partial,
          }))}
          xLabel={monthBarLabel(months.map((m) => m.month))}
          tickLabel={axisNumber}
          tip={(_, i) => <MonthTip month={months[i]!} />}
          onPick={(_, i) => {
            setPeriod(periodOf('month', months[i]!.start, today));
            navigate({ page: 'overview' });
          }}
        />
      </div>
    </Card>
  );
}
