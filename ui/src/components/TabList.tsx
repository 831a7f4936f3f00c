import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { rovingIndex } from './roving';

export interface Tab<T extends string> {
  value: T;
  label: ComponentChildren;
}

export interface TabListProps<T extends string> {
  value: T;
  onChange: (value: T) => void;
  tabs: ReadonlyArray<Tab<T>>;
  label: string;
  // The id prefix that ties each tab to its panel: `${idBase}-tab-${value}`, `${idBase}-panel-${value}`.
  idBase: string;
}

// The row of tab titles; the screen draws the panel of the chosen tab with `tabPanelProps`.
export function TabList<T extends string>({ value, onChange, tabs, label, idBase }: TabListProps<T>) {
  const row = useRef<HTMLDivElement>(null);
  const chosen = Math.max(0, tabs.findIndex((t) => t.value === value));
  return (
    <div
      ref={row}
      role="tablist"
      aria-label={label}
      class="tab-list"
      onKeyDown={(e) => {
        const all = [...(row.current?.querySelectorAll<HTMLElement>('[role="tab"]') ?? [])];
        const from = all.indexOf(e.target as HTMLElement);
        const at = rovingIndex(e.key, from < 0 ? chosen : from, tabs.length);
        if (at === null) return;
        e.preventDefault();
        all[at]?.focus();
        const next = tabs[at]!.value;
        if (next !== value) onChange(next);
      }}
    >
      {tabs.map((t, i) => (
        <button
          key={t.value}
          type="button"
          role="tab"
          id={`${idBase}-tab-${t.value}`}
          aria-selected={i === chosen}
          aria-controls={`${idBase}-panel-${t.value}`}
          tabIndex={i === chosen ? 0 : -1}
          class={i === chosen ? 'tab tab-on' : 'tab'}
          onClick={() => t.value !== value && onChange(t.value)}
        >
          {t.label}
        </button>
      ))}
    </div>
  );
}

export function tabPanelProps(idBase: string, value: string) {
  return { role: 'tabpanel', id: `${idBase}-panel-${value}`, 'aria-labelledby': `${idBase}-tab-${value}`, tabIndex: 0 } as const;
}
