// A day field that shows and takes the day first, "ДД.ММ.ГГГГ", whatever the language of
// the browser: a native date field follows the browser's own language, not the page's.
// Its value stays the ISO day.
import { useEffect, useRef, useState } from 'preact/hooks';
import { dotDate, parseDotDay } from '../format/days';
import { cx } from './cx';

export interface DayFieldProps {
  // The ISO day the field holds, or '' for none.
  value: string;
  min?: string;
  max?: string;
  // An allowed day as typed, or null while the text holds none.
  onDay: (day: string | null) => void;
  id?: string;
  class?: string;
  disabled?: boolean;
  'aria-label'?: string;
}

export const dayFormat = 'ДД.ММ.ГГГГ';

// What is wrong with a typed day, or null when it is an allowed one.
export function dayProblem(text: string, min?: string, max?: string): string | null {
  const day = parseDotDay(text);
  if (day === null) return text.trim() === '' ? `Введите день как ${dayFormat}` : `Нет такого дня — введите его как ${dayFormat}`;
  if (min !== undefined && day < min) return `Не раньше ${dotDate(min)}`;
  if (max !== undefined && day > max) return `Не позже ${dotDate(max)}`;
  return null;
}

const shown = (day: string) => (day === '' ? '' : dotDate(day));

export function DayField({ value, min, max, onDay, id, class: cls, disabled, 'aria-label': label }: DayFieldProps) {
  const [text, setText] = useState(shown(value));
  const [problem, setProblem] = useState<string | null>(null);
  // The day this field last handed out: a value other than it was set from outside and
  // replaces what was typed.
  const handed = useRef(value);
  useEffect(() => {
    if (value === handed.current) return;
    handed.current = value;
    setText(shown(value));
    setProblem(null);
  }, [value]);
  const hand = (day: string | null) => {
    handed.current = day ?? '';
    onDay(day);
  };

  return (
    <span class={cx('day-field', cls)}>
      <input
        id={id}
        type="text"
        class={cx('input', 'day-field-input', problem !== null && 'day-field-wrong')}
        inputMode="numeric"
        autoComplete="off"
        placeholder={dayFormat}
        maxLength={10}
        aria-label={label}
        aria-invalid={problem !== null}
        disabled={disabled}
        value={text}
        onInput={(e) => {
          const typed = e.currentTarget.value;
          setText(typed);
          const wrong = dayProblem(typed, min, max);
          // Only a whole day is judged while typing; a half-typed one waits for the blur.
          setProblem(wrong !== null && parseDotDay(typed) === null && typed.trim().length < 8 ? null : wrong);
          hand(wrong === null ? parseDotDay(typed) : null);
        }}
        onBlur={() => {
          const wrong = dayProblem(text, min, max);
          setProblem(wrong);
          // A field that must always hold a day goes back to the one it held.
          if (wrong !== null && value !== '') setText(shown(value));
        }}
      />
      {problem !== null && <span class="day-field-problem" role="alert">{problem}</span>}
    </span>
  );
}
