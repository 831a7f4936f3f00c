import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { rovingIndex } from './roving';
import { Tooltip } from './tooltip';

export interface Choice<T extends string> {
  value: T;
  label: string;
  hint?: ComponentChildren;
}

export interface SegmentedControlProps<T extends string> {
  value: T;
  onChange: (value: T) => void;
  choices: ReadonlyArray<Choice<T>>;
  label: string;
}

// A radio group drawn as a row of segments; only the chosen one is in the tab order.
export function SegmentedControl<T extends string>({ value, onChange, choices, label }: SegmentedControlProps<T>) {
  const row = useRef<HTMLDivElement>(null);
  const chosen = Math.max(0, choices.findIndex((c) => c.value === value));

  const onKeyDown = (e: KeyboardEvent) => {
    // From the choice the keyboard is on: a choice the screen refused (a period kind with
    // nothing to show) keeps the value where it was, and the arrows still go on from there.
    const radios = [...(row.current?.querySelectorAll<HTMLElement>('[role="radio"]') ?? [])];
    const from = radios.indexOf(e.target as HTMLElement);
    const at = rovingIndex(e.key, from < 0 ? chosen : from, choices.length);
    if (at === null) return;
    e.preventDefault();
    const next = choices[at]!;
    radios[at]?.focus();
    if (next.value !== value) onChange(next.value);
  };

  return (
    <div ref={row} role="radiogroup" aria-label={label} class="segmented" onKeyDown={onKeyDown}>
      {choices.map((c, i) => {
        const on = c.value === value;
        const button = (
          <button
            type="button"
            role="radio"
            aria-checked={on}
            tabIndex={i === chosen ? 0 : -1}
            class={on ? 'segment segment-on' : 'segment'}
            onClick={() => !on && onChange(c.value)}
          >
            {c.label}
          </button>
        );
        return c.hint === undefined ? (
          <span key={c.value} class="segment-slot">{button}</span>
        ) : (
          <Tooltip key={c.value} title={c.label} text={c.hint}>{button}</Tooltip>
        );
      })}
    </div>
  );
}
