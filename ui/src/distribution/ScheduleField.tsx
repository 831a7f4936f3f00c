import { Input, Select } from '../components/controls';
import { Field } from '../components/Field';
import { scheduleExplanation } from './labels';
import { dayDigits } from './budgetEdits';

// "all", or a day of month as text while the schedule is monthly.
export function ScheduleField({ value, onChange, disabled = false }: {
  value: string;
  onChange: (schedule: string) => void;
  disabled?: boolean;
}) {
  const monthly = value !== 'all';
  return (
    <div class="budget-schedule">
      <Field label="Когда" hint={scheduleExplanation}>
        <Select
          value={monthly ? 'monthly' : 'all'}
          disabled={disabled}
          onChange={(e) => onChange(e.currentTarget.value === 'monthly' ? '5' : 'all')}
        >
          <option value="all">каждая выплата</option>
          <option value="monthly">к числу</option>
        </Select>
      </Field>
      {monthly && (
        <Input
          class="num budget-day"
          inputMode="numeric"
          aria-label="Число месяца"
          value={value}
          disabled={disabled}
          onInput={(e) => {
            const digits = dayDigits(e.currentTarget.value);
            // The field shows what was kept even when the state does not change.
            e.currentTarget.value = digits;
            onChange(digits);
          }}
        />
      )}
    </div>
  );
}
