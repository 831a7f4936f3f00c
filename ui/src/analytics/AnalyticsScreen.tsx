// Money by calendar month over a longer range than the overview, loaded with one command.
// The range, side and selected category start anew on every visit.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api } from '../client/api';
import { useBooks } from '../client/books';
import type { Analytics } from '../client/records';
import { useLoad } from '../client/useLoad';
import { Button } from '../components/Button';
import { EmptyState, ErrorBlock, Loading, Page, PageHeader } from '../components/layout';
import { SegmentedControl } from '../components/SegmentedControl';
import { Hint } from '../components/tooltip';
import { useNavigation } from '../navigation/navigation';
import { CapitalChart } from './CapitalChart';
import { CategoryDetail, detailCategory } from './CategoryDetail';
import { CategoryMonths, type Side } from './CategoryMonths';
import { IncomeSpendingChart } from './IncomeSpendingChart';
import { analyticsRange, rangeChoices, type RangeKey } from './months';

const reducedMotion = () => window.matchMedia('(prefers-reduced-motion: reduce)').matches;

function AnalyticsBody({ reply }: { reply: Analytics }) {
  const [side, setSide] = useState<Side>('spending');
  const [selected, setSelected] = useState<string | null>(null);
  const [scrollAsk, setScrollAsk] = useState(0);
  const detailRef = useRef<HTMLDivElement>(null);
  const rows = side === 'spending' ? reply.spending : reply.income;
  const detail = detailCategory(rows, selected);

  useEffect(() => {
    if (scrollAsk === 0) return;
    detailRef.current?.scrollIntoView({ block: 'nearest', behavior: reducedMotion() ? 'auto' : 'smooth' });
  }, [scrollAsk]);

  return (
    <div class="analytics">
      {reply.missing_rates.length > 0 && (
        <p class="analytics-warning analytics-rates">
          {`Нет курса ЦБ: ${reply.missing_rates.join(', ')} — эти операции в рубли не вошли.`}
        </p>
      )}
      <IncomeSpendingChart months={reply.months} />
      <CapitalChart capital={reply.capital} months={reply.months} />
      <CategoryMonths
        months={reply.months}
        rows={rows}
        side={side}
        selected={detail?.name ?? null}
        onSide={(s) => {
          setSide(s);
          setSelected(null);
        }}
        onSelect={(name) => {
          setSelected(name);
          setScrollAsk((n) => n + 1);
        }}
      />
      <div ref={detailRef} class="category-detail-slot">
        {detail && <CategoryDetail reply={reply} row={detail} side={side} />}
      </div>
    </div>
  );
}

export function AnalyticsScreen() {
  const { today, overview, version } = useBooks();
  const { navigate } = useNavigation();
  const [key, setKey] = useState<RangeKey>('12m');
  const range = analyticsRange(key, today);
  const load = useLoad(() => api.analytics(range.start, range.end), [range.start, range.end, version]);
  const accounts = overview?.accounts ?? [];

  let body;
  if (load.data !== undefined) {
    body = overview !== undefined && accounts.length === 0 ? (
      <EmptyState
        title="Здесь будут траты и поступления по месяцам"
        text="Загрузите выписки — появятся графики, капитал и категории."
        action={<Button variant="primary" onClick={() => navigate({ page: 'overview' })}>Начало работы</Button>}
      />
    ) : (
      <AnalyticsBody reply={load.data} />
    );
  } else if (load.error === null || load.error === undefined) {
    body = <Loading />;
  }

  return (
    <Page>
      <PageHeader
        title="Аналитика"
        subtitle={<>по календарным месяцам, суммы ≈ ₽ <Hint title="Пересчёт в рубли" text="Валюта — по курсу ЦБ на день операции." /></>}
        actions={
          <SegmentedControl
            label="Период"
            value={key}
            onChange={setKey}
            choices={rangeChoices(accounts.map((a) => a.data_from), today)}
          />
        }
      />
      <ErrorBlock error={load.error} />
      {body}
    </Page>
  );
}
