// The newest operations of the period; a click leads to the operation's account.
import { api } from '../client/api';
import { useBooks } from '../client/books';
import { askEarly, takeEarly } from '../client/early';
import { useLoad } from '../client/useLoad';
import { Button } from '../components/Button';
import { Card, CardHeader, ErrorBlock, Loading } from '../components/layout';
import { useNavigation } from '../navigation/navigation';
import { titleWithCount } from '../format/Count';
import { DayOpList } from '../oprows/DayOpList';
import { LATEST_COUNT } from './figures';

const latest = (start: string, end: string) => api.operations({ start, end, limit: LATEST_COUNT });

// Asked with the first overview, before the page is first drawn.
export function askLatestOperations(start: string, end: string) {
  return askEarly(`latest ${start} ${end}`, () => latest(start, end));
}

export function LatestOperations() {
  const { period, version, today } = useBooks();
  const { navigate } = useNavigation();
  const load = useLoad(
    () => takeEarly(`latest ${period.start} ${period.end}`, () => latest(period.start, period.end)),
    [period.start, period.end, version],
  );
  return (
    <Card class="latest-card">
      <CardHeader
        title="Последние операции"
        right={<Button size="sm" variant="ghost" onClick={() => navigate({ page: 'feed' })}>{load.data ? titleWithCount('Вся лента', load.data.total) : 'Вся лента'}</Button>}
      />
      <ErrorBlock error={load.error} />
      {load.data ? (
        <DayOpList ops={load.data.items} days={load.data.days} today={today} onSelect={(op) => navigate({ page: 'account', id: op.account })} />
      ) : (
        load.error === null && <Loading />
      )}
    </Card>
  );
}
