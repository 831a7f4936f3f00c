import { useRef, useState } from 'preact/hooks';
import { api, useBooks, useLoad } from '../client';
import { Button } from '../components/Button';
import { DayField } from '../components/DayField';
import { SegmentedControl, type Choice } from '../components/SegmentedControl';
import type { Period } from '../format/days';
import { currentPayout, isCalendarKind, periodOf, pickerCaption, shiftPayout, shiftPeriod } from './periods';

type Kind = Period['kind'];

const kinds: ReadonlyArray<Choice<Kind>> = [
  { value: 'month', label: 'Месяц' },
  {
    value: 'payout',
    label: 'С зарплаты',
    hint: 'От зарплаты до дня перед следующей: сколько пришло и потрачено с этой выплаты. Стрелки — по выплатам; в день зарплаты — закрывшийся период.',
  },
  { value: 'quarter', label: 'Квартал' },
  { value: 'year', label: 'Год' },
  { value: 'custom', label: 'Даты', hint: 'Свой период: выберите первый и последний день.' },
];

export const noPayoutsText = 'Зарплат не найдено: отметьте источник выплат в справочнике';

interface DayInputProps {
  label: string;
  value: string;
  min?: string;
  max: string;
  onDay: (day: string) => void;
}

// Takes a day only when the field holds one within its bounds; a wrong one goes back to
// the day it held when the field is left.
function DayInput({ label, value, min, max, onDay }: DayInputProps) {
  return (
    <DayField
      mode="filter"
      class="period-date"
      aria-label={label}
      value={value}
      min={min}
      max={max}
      onDay={(day) => day !== null && onDay(day)}
    />
  );
}

export interface PeriodPickerProps {
  value: Period;
  onChange: (period: Period) => void;
  today: string;
}

export function PeriodPicker({ value, onChange, today }: PeriodPickerProps) {
  const { version } = useBooks();
  const [message, setMessage] = useState<string | null>(null);
  // Only the newest choice of a kind may land, however late pay_periods answers.
  const choices = useRef(0);

  // The list a choice of "С зарплаты" asked for, handed to the load that the choice sets
  // off, so that one choice asks once.
  const asked = useRef<ReturnType<typeof api.payPeriods> | null>(null);

  const payout = value.kind === 'payout';
  const pays = useLoad(() => {
    if (!payout) return Promise.resolve(null);
    const list = asked.current ?? api.payPeriods();
    asked.current = null;
    return list;
  }, [payout, version]);
  const payList = payout && !pays.loading && pays.error === null ? pays.data ?? null : null;

  const neighbour = (step: -1 | 1): Period | null => {
    if (value.kind === 'payout') return payList ? shiftPayout(payList, value, step, today) : null;
    return shiftPeriod(value, step, today);
  };

  const choose = async (kind: Kind) => {
    const choice = ++choices.current;
    setMessage(null);
    if (isCalendarKind(kind)) return onChange(periodOf(kind, today, today));
    if (kind === 'custom') return onChange({ kind, start: value.start, end: value.end });
    const asking = api.payPeriods();
    // Already on pay periods, no load follows the choice: nothing to hand over.
    if (!payout) asked.current = asking;
    const list = await asking.catch(() => []);
    const current = choice === choices.current ? currentPayout(list, today) : null;
    if (!current && asked.current === asking) asked.current = null;
    if (choice !== choices.current) return;
    if (current) onChange(current);
    else setMessage(noPayoutsText);
  };

  const previous = neighbour(-1);
  const next = neighbour(1);
  return (
    <div class="period-picker">
      {value.kind === 'custom' ? (
        <div class="period-dates">
          <span>с</span>
          <DayInput label="Первый день" value={value.start} max={value.end} onDay={(start) => onChange({ ...value, start })} />
          <span>по</span>
          <DayInput label="Последний день" value={value.end} min={value.start} max={today} onDay={(end) => onChange({ ...value, end })} />
        </div>
      ) : (
        <div class="period-steps">
          <Button variant="ghost" size="icon" icon="chevron-left" aria-label="Предыдущий период" title="Предыдущий период"
            disabled={!previous} onClick={() => previous && onChange(previous)} />
          <span class="period-caption">{pickerCaption(value, today)}</span>
          <Button variant="ghost" size="icon" icon="chevron-right" aria-label="Следующий период" title="Следующий период"
            disabled={!next} onClick={() => next && onChange(next)} />
        </div>
      )}
      <SegmentedControl value={value.kind} onChange={(k) => void choose(k)} choices={kinds} label="Вид периода" />
      {message !== null && <span class="period-message">{message}</span>}
    </div>
  );
}
