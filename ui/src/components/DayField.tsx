// A day field that shows and takes the day first, "ДД.ММ.ГГГГ", whatever the language of
// the browser: a native date field follows the browser's own language, not the page's.
// Its value stays the ISO day.
import { useEffect, useId, useRef, useState } from 'preact/hooks';
import { dotDate, parseDotDay } from '../format/days';
import { cx } from './cx';

// A filter keeps its last allowed day when left with a wrong text, and says which; a form
// that writes keeps none, so that it can never save a day other than the one it shows: its
// field holds a day only while the text is one.
export type DayFieldMode = 'filter' | 'form';

export interface DayFieldProps {
  mode: DayFieldMode;
  // The ISO day the field holds, or '' for none.
  value: string;
  min?: string;
  max?: string;
  // An allowed day as typed, or null while the text holds none; in a filter left with a
  // wrong text, the day it kept.
  onDay: (day: string | null) => void;
  id?: string;
  class?: string;
  disabled?: boolean;
  'aria-label'?: string;
}

export const dayFormat = 'ДД.ММ.ГГГГ';

// The length of a whole day as the field shows it: before it, a text may still be typing.
const wholeDay = dayFormat.length;

const noSuchDay = 'Нет такого дня';

// Why a text is not an allowed day, in short, or null when it is one.
function refusal(text: string, min?: string, max?: string): string | null {
  const day = parseDotDay(text);
  if (day === null) return text.trim() === '' ? `Введите день как ${dayFormat}` : noSuchDay;
  if (min !== undefined && day < min) return `Не раньше ${dotDate(min)}`;
  if (max !== undefined && day > max) return `Не позже ${dotDate(max)}`;
  return null;
}

// What is wrong with a day being typed, or null when it is an allowed one.
export function dayProblem(text: string, min?: string, max?: string): string | null {
  const why = refusal(text, min, max);
  return why === noSuchDay ? `${noSuchDay} — введите его как ${dayFormat}` : why;
}

// What is wrong with the text a field was left with, and which day the field holds instead
// (none when it held none before), or null when the text is an allowed day.
function leftProblem(text: string, kept: string, min?: string, max?: string): string | null {
  const why = refusal(text, min, max);
  if (why === null) return null;
  return `${why} — ${kept === '' ? 'день не выбран' : `оставлен ${dotDate(kept)}`}`;
}

const shown = (day: string) => (day === '' ? '' : dotDate(day));

export function DayField({ mode, value, min, max, onDay, id, class: cls, disabled, 'aria-label': label }: DayFieldProps) {
  const problemId = useId();
  const [text, setText] = useState(shown(value));
  const [problem, setProblem] = useState<string | null>(null);
  // The day this field last handed out: a value other than it was set from outside and
  // replaces what was typed.
  const handed = useRef(value);
  // The last allowed day the field held: what it keeps when left with a wrong text.
  const kept = useRef(value);
  useEffect(() => {
    if (value === handed.current) return;
    handed.current = value;
    kept.current = value;
    setText(shown(value));
    setProblem(null);
  }, [value]);
  const hand = (day: string | null) => {
    handed.current = day ?? '';
    if (day !== null) kept.current = day;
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
        maxLength={wholeDay}
        aria-label={label}
        aria-invalid={problem !== null}
        aria-describedby={problem !== null ? problemId : undefined}
        disabled={disabled}
        value={text}
        onInput={(e) => {
          const typed = e.currentTarget.value;
          setText(typed);
          const wrong = dayProblem(typed, min, max);
          // A text shorter than a whole day may still be on its way to one: it is judged
          // when it is whole or when the field is left.
          setProblem(typed.length < wholeDay ? null : wrong);
          hand(wrong === null ? parseDotDay(typed) : null);
        }}
        onBlur={() => {
          const day = parseDotDay(text);
          if (day !== null && refusal(text, min, max) === null) {
            // Taken as typed ("5.3.2025", "2025-03-05"), shown as the field writes a day.
            setText(dotDate(day));
            setProblem(null);
            return;
          }
          // A form's field has held no day since its text stopped being one: it says why
          // and hands nothing back.
          if (mode === 'form') return setProblem(dayProblem(text, min, max));
          // A field that may hold no day, left empty, is right as it is.
          if (text.trim() === '' && kept.current === '') return setProblem(null);
          // The text stays for the user to mend; the field holds the last allowed day.
          setProblem(leftProblem(text, kept.current, min, max));
          if (handed.current !== kept.current) hand(kept.current === '' ? null : kept.current);
        }}
      />
      {problem !== null && <span id={problemId} class="day-field-problem" role="alert">{problem}</span>}
    </span>
  );
}
