// Horizontal bars, one row per item, longest for the largest value.
import { useRovingList } from '../components/rovingList';
import { Tooltip } from '../components/tooltip';

export interface BarListItem {
  key: string;
  label: string;
  value: number;
  display: string;
  hint?: string;
}

export interface BarListProps {
  // What the bars show, as their accessible name: no figure.
  label: string;
  items: ReadonlyArray<BarListItem>;
  onPick?: (key: string) => void;
  emptyText?: string;
}

export function barShare(value: number, sum: number): string {
  const share = sum > 0 ? (value / sum) * 100 : 0;
  return `${share.toFixed(1).replace('.', ',')} %`;
}

export function BarList({ label, items, onPick, emptyText = 'Нет данных' }: BarListProps) {
  const rows = useRovingList();
  const max = Math.max(0, ...items.map((i) => i.value));
  if (items.length === 0 || !(max > 0)) return <div class="chart-empty" role="figure" aria-label={label}>{emptyText}</div>;
  const sum = items.reduce((s, i) => s + i.value, 0);
  return (
    <div class="bar-list" ref={rows} role="figure" aria-label={label}>
      {items.map((item) => {
        const n = item.value / max;
        const hint = item.hint ?? `${item.label}: ${item.display}, ${barShare(item.value, sum)}`;
        return (
          <Tooltip key={item.key} text={hint} side="left">
            <button type="button" class="bar-list-row" data-list-item onClick={() => onPick?.(item.key)}>
              <span class="bar-list-label sensitive">{item.label}</span>
              <span class="bar-list-track">
                <span class="bar-list-bar" style={{ '--share': String(n) }} />
                <span class="bar-list-figure num">{item.display}</span>
              </span>
            </button>
          </Tooltip>
        );
      })}
    </div>
  );
}
