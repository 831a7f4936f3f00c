// One side of the period by category: bars for what adds up, lines for what takes away.
import { BarList } from '../charts/BarList';
import type { CategorySum } from '../client/records';
import { Card, CardHeader } from '../components/layout';
import { money, toKopecks } from '../format/money';
import { useNavigation } from '../navigation/navigation';
import { withParty } from '../oprows/kinds';

export interface CategoryBarsProps {
  title: string;
  group: string;
  entries: ReadonlyArray<CategorySum>;
}

export function CategoryBars({ title, group, entries }: CategoryBarsProps) {
  const { navigate } = useNavigation();
  const open = (category: string) => navigate({ page: 'feed', filter: { group, category } });
  const bars = entries.filter((e) => toKopecks(e.rub) > 0n);
  const reducing = entries.filter((e) => toKopecks(e.rub) < 0n);
  return (
    <Card class="category-card">
      <CardHeader title={title} />
      <div class="overview-body">
        <BarList
          label={`${title}: суммы по категориям`}
          items={bars.map((e, i) => ({
            key: String(i),
            label: withParty(e.name, e.by_party),
            value: Number(e.rub),
            display: money(e.rub, 'RUB', { whole: true }),
          }))}
          onPick={(key) => open(bars[Number(key)]!.name)}
          emptyText="Нет операций за период"
        />
        {reducing.map((e) => (
          <button key={e.name} type="button" class="category-reducing" onClick={() => open(e.name)}>
            <span class="sensitive">{`${withParty(e.name, e.by_party)} — уменьшает итог`}</span>
            <span class="num">{money(e.rub, 'RUB', { whole: true })}</span>
          </button>
        ))}
      </div>
    </Card>
  );
}
