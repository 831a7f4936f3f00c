// The account's balance by day over the chosen range; dashed where no statement confirms it.
import { useMemo, useState } from 'preact/hooks';
import { TipNote, TipTitle } from '../analytics/TipLines';
import { LineChart, type LinePoint } from '../charts/LineChart';
import type { BalanceDay } from '../client/records';
import { Card, CardHeader } from '../components/layout';
import { SegmentedControl } from '../components/SegmentedControl';
import { dayMonth } from '../format/days';
import { money } from '../format/money';
import { spansYears } from '../format/monthTicks';
import { axisNumber } from '../format/numbers';
import { balanceAxisLabel, chartRanges, initialRange, inRange, type ChartRange } from './balances';

interface BalancePoint extends LinePoint {
  day: BalanceDay;
}

export interface BalanceChartCardProps {
  history: ReadonlyArray<BalanceDay>;
  currency: string;
  today: string;
}

function PointTip({ point, currency, today }: { point: BalancePoint; currency: string; today: string }) {
  const value = point.value;
  return (
    <>
      <TipTitle>{dayMonth(point.day.day, today)}</TipTitle>
      <div class="num">{typeof value === 'number' ? money(value.toFixed(2), currency) : 'остаток неизвестен'}</div>
      {point.dashed && <TipNote warning>нет выписок — не подтверждено</TipNote>}
    </>
  );
}

export function BalanceChartCard({ history, currency, today }: BalanceChartCardProps) {
  const [range, setRange] = useState<ChartRange>(initialRange);
  // Built once per history and range, so that hovering only moves the cursor.
  const points = useMemo<BalancePoint[]>(
    () => inRange(history, range, today).map((d) => ({
      value: d.balance === null ? null : Number(d.balance),
      dashed: d.unknown,
      day: d,
    })),
    [history, range, today],
  );
  const yearly = spansYears(points.map((p) => p.day.day));
  return (
    <Card class="account-chart">
      <CardHeader
        title="Остаток"
        right={
          <SegmentedControl
            label="Период графика"
            value={range}
            onChange={setRange}
            choices={chartRanges.map((r) => ({ value: r.value, label: r.label }))}
          />
        }
      />
      <div class="account-card-body">
        <LineChart
          label="Остаток счёта по дням"
          points={points}
          xLabel={(p, _i, all, drawn) =>
            balanceAxisLabel(p.day.day, all.length, drawn === null ? null : all[drawn]!.day.day, yearly)}
          tickLabel={axisNumber}
          tip={(p) => <PointTip point={p} currency={currency} today={today} />}
          emptyText="Нет данных об остатке — введите остаток на дату"
        />
      </div>
    </Card>
  );
}
