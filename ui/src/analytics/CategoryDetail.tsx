// One category over the range: its months and the parties that make it up.
import { BarChart } from '../charts/BarChart';
import { BarList } from '../charts/BarList';
import type { Analytics, CategoryRow } from '../client/records';
import { useBooks } from '../client/books';
import { Button } from '../components/Button';
import { Card, CardHeader } from '../components/layout';
import { Hint, Tooltip } from '../components/tooltip';
import { toKopecks } from '../format/money';
import { monthBarLabel } from '../format/monthTicks';
import { axisNumber, counted, nouns } from '../format/numbers';
import { useNavigation } from '../navigation/navigation';
import { withParty } from '../oprows/kinds';
import { sideGroup, type Side } from './CategoryMonths';
import { averageCaption, monthTick, monthTitle, whole } from './months';
import { TipLine, TipTitle } from './TipLines';
import { NumbersInText } from '../format/NumbersInText';

const operations = (n: number) => counted(n, nouns.operation);

// The selected category when the side has it, else the side's first with a positive total.
export function detailCategory(rows: ReadonlyArray<CategoryRow>, selected: string | null): CategoryRow | undefined {
  return rows.find((r) => r.name === selected) ?? rows.find((r) => toKopecks(r.total) > 0n);
}

export interface CategoryDetailProps {
  reply: Analytics;
  row: CategoryRow;
  side: Side;
}

export function CategoryDetail({ reply, row, side }: CategoryDetailProps) {
  const { setPeriod } = useBooks();
  const { navigate } = useNavigation();
  const { months } = reply;
  const color = side === 'spending' ? 'var(--series-2)' : 'var(--series-1)';
  const openFeed = () => {
    setPeriod({ kind: 'custom', start: reply.start, end: reply.end });
    navigate({ page: 'feed', filter: { group: sideGroup[side], category: row.name } });
  };
  const top = row.top.filter((p) => toKopecks(p.rub) > 0n);
  return (
    <Card class="analytics-card category-detail">
      <CardHeader
        title={withParty(row.name, row.by_party)}
        right={
          <Tooltip title="В ленте" text="Открыть операции этой категории за весь выбранный диапазон.">
            <Button size="sm" icon="list-numbered" onClick={openFeed}> В ленте</Button>
          </Tooltip>
        }
      />
      <div class="analytics-body category-detail-body">
        <div class="category-detail-months">
          <p class="analytics-line category-detail-total">
            <NumbersInText text={`Итого ${whole(row.total)} · в среднем ${whole(row.average)} ${averageCaption(months)}`} />
          </p>
          <BarChart
            label="Суммы категории по месяцам"
            series={[{ key: 'amount', label: withParty(row.name, row.by_party), color }]}
            groups={months.map((m, i) => ({
              key: m.month,
              label: monthTick(m.month, i),
              values: [Number(row.months[i] ?? '0')],
              faded: m.partial,
            }))}
            height={200}
            xLabel={monthBarLabel(months.map((m) => m.month))}
            tickLabel={axisNumber}
            tip={(_, i) => (
              <>
                <TipTitle>{monthTitle(months[i]!)}</TipTitle>
                <TipLine label={withParty(row.name, row.by_party)}>{whole(row.months[i] ?? '0')}</TipLine>
              </>
            )}
          />
        </div>
        <div class="category-detail-parties">
          <h4 class="category-detail-subtitle">
            Главные стороны <Hint title="Главные стороны" text="Метка справочника или магазин — суммы за выбранный диапазон." />
          </h4>
          <BarList
            label="Главные стороны категории"
            items={top.map((p, i) => ({
              key: String(i),
              label: p.name,
              value: Number(p.rub),
              display: whole(p.rub),
              hint: `${p.name}: ${whole(p.rub)}, ${operations(p.count)}`,
            }))}
            emptyText="Нет операций"
          />
          {row.rest && (
            <p class="category-detail-rest">
              <span class="sensitive">{`${row.rest.name}, ${operations(row.rest.count)}`}</span>
              <span class="num">{whole(row.rest.rub)}</span>
            </p>
          )}
        </div>
      </div>
    </Card>
  );
}
