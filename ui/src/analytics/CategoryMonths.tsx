// Categories of one side by month: a row opens the category's detail, a cell its feed.
import { HeatTable } from '../charts/HeatTable';
import type { CategoryRow, MonthSummary } from '../client/records';
import { useBooks } from '../client/books';
import { Card, CardHeader } from '../components/layout';
import { SegmentedControl } from '../components/SegmentedControl';
import { Hint } from '../components/tooltip';
import { toKopecks } from '../format/money';
import { compactNumber } from '../format/numbers';
import { useNavigation } from '../navigation/navigation';
import { withParty } from '../oprows/kinds';
import { periodOf } from '../period/periods';
import { monthTick, monthTitle, whole } from './months';

export type Side = 'spending' | 'income';

export const sideGroup: Record<Side, string> = { spending: 'трата', income: 'поступление' };

const sides = [
  { value: 'spending' as const, label: 'Траты' },
  { value: 'income' as const, label: 'Поступления' },
];

export interface CategoryMonthsProps {
  months: ReadonlyArray<MonthSummary>;
  rows: ReadonlyArray<CategoryRow>;
  side: Side;
  selected: string | null;
  onSide: (side: Side) => void;
  onSelect: (name: string) => void;
}

export function CategoryMonths({ months, rows, side, selected, onSide, onSelect }: CategoryMonthsProps) {
  const { setPeriod, today } = useBooks();
  const { navigate } = useNavigation();
  const openFeed = (month: MonthSummary, category: string) => {
    setPeriod(periodOf('month', month.start, today));
    navigate({ page: 'feed', filter: { group: sideGroup[side], category } });
  };
  return (
    <Card class="analytics-card category-months">
      <CardHeader
        title={<>Категории по месяцам <Hint title="Как читать" text="Яркость — относительно самого большого месяца категории; среднее — за полные месяцы. Строка открывает подробности категории ниже, ячейка — ленту категории за месяц." /></>}
        right={<SegmentedControl label="Траты или поступления" value={side} onChange={onSide} choices={sides} />}
      />
      <div class="analytics-body">
        <HeatTable
          label="Категории по месяцам"
          columns={months.map((m, i) => ({ key: m.month, label: monthTick(m.month, i), faded: m.partial }))}
          tailTitles={['В среднем за полный месяц', 'Итого']}
          rows={rows
            .filter((r) => toKopecks(r.total) !== 0n)
            .map((r) => {
              const label = withParty(r.name, r.by_party);
              return {
                key: r.name,
                label,
                selected: r.name === selected,
                onPick: () => onSelect(r.name),
                cells: months.map((m, i) => {
                  const amount = r.months[i] ?? '0';
                  const zero = toKopecks(amount) === 0n;
                  return {
                    value: Number(amount),
                    display: zero ? '—' : compactNumber(Number(amount)),
                    tip: `${label} · ${monthTitle(m)}: ${whole(amount)}`,
                    onPick: zero ? undefined : () => openFeed(m, r.name),
                  };
                }),
                tail: [whole(r.average), whole(r.total)],
              };
            })}
          emptyText="Нет операций за период"
        />
      </div>
    </Card>
  );
}
