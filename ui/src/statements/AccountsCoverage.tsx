// The month grid of every account: open accounts first, each cell a month's coverage.
import { CoverageGrid, CoverageLegendItem, type CoverageColumn, type CoverageRow } from '../charts/Coverage';
import type { AccountRow } from '../client/records';
import { monthLabel } from '../format/days';
import { coverageCell, coverageMonths, monthCoverage } from './coverage';

export function CoverageLegend({ closed }: { closed: boolean }) {
  return (
    <>
      <CoverageLegendItem kind="full" text="месяц покрыт" />
      <CoverageLegendItem kind="partial" text="частично" />
      <CoverageLegendItem kind="warning" text="пропуск внутри данных" />
      <CoverageLegendItem kind="none" text="выписки ещё нет" />
      {closed && <CoverageLegendItem kind="closed" text="счёт закрыт" />}
    </>
  );
}

// "янв 24" for the first column and every January, the short month name elsewhere.
function columnLabel(month: string, first: boolean): string {
  const short = monthLabel(month, true);
  return first || month.slice(5, 7) === '01' ? `${short} ${month.slice(2, 4)}` : short;
}

export function AccountsCoverage({ accounts, today, onPick }: {
  accounts: ReadonlyArray<AccountRow>;
  today: string;
  onPick: (account: string) => void;
}) {
  const first = accounts.reduce((day, a) => (a.data_from && a.data_from < day ? a.data_from : day), today);
  const months = coverageMonths(first, today);
  const columns: CoverageColumn[] = months.map((m, i) => ({ key: m, label: columnLabel(m, i === 0) }));
  const ordered = [...accounts.filter((a) => !a.archived), ...accounts.filter((a) => a.archived)];
  const rows: CoverageRow[] = ordered.map((a) => ({
    key: a.id,
    label: (
      <>
        <span class="coverage-dim">{`${a.bank_name} · `}</span>
        <span class={a.archived ? 'coverage-dim' : undefined}>{a.name}</span>
      </>
    ),
    title: `${a.bank_name} · ${a.name}${a.archived ? ' · в архиве' : ''}`,
    onPick: () => onPick(a.id),
    cells: monthCoverage(a, months, today).map((counts) => coverageCell(counts, a.name)),
  }));
  return (
    <CoverageGrid
      label="Покрытие выписками по месяцам для каждого счёта"
      columns={columns}
      rows={rows}
      legend={<CoverageLegend closed={accounts.some((a) => a.archived)} />}
    />
  );
}
