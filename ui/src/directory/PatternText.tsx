import { useState } from 'preact/hooks';
import { cx } from '../components/cx';
import { describePattern } from './pattern';

// A pattern in words; one told from a "re:" pattern can switch to the raw pattern and back.
// The pattern is a private text (names, numbers, phones), so privacy mode hides it; the
// switch stays readable.
export function PatternText({ pattern, limit, class: cls }: { pattern: string; limit?: number; class?: string }) {
  const [raw, setRaw] = useState(false);
  const words = describePattern(pattern, limit);
  if (!words.simplified) return <span class={cx('pattern-text', 'sensitive', cls)}>{words.text}</span>;
  return (
    <span class={cx('pattern-text', cls)}>
      {raw ? <code class="pattern-raw sensitive">{pattern}</code> : <span class="sensitive">{words.text}</span>}{' '}
      <button
        type="button"
        class="link-button pattern-switch"
        onClick={(e) => {
          // The row around it takes clicks of its own.
          e.stopPropagation();
          setRaw(!raw);
        }}
      >
        {raw ? 'словами' : 'шаблон'}
      </button>
    </span>
  );
}
