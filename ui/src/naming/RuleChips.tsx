// The rules the backend proposes, as small buttons that put their pattern into the rule field.
import type { PatternSuggestion } from '../client/records';
import { cx } from '../components/cx';
import { usePrivate } from '../components/privacy';

export function RuleChips({ suggestions, rule, onPick }: { suggestions: ReadonlyArray<PatternSuggestion>; rule: string; onPick: (pattern: string) => void }) {
  // The pattern is the statement's own text: no hover title of it in private mode.
  const hidden = usePrivate();
  if (suggestions.length === 0) return null;
  return (
    <div class="rule-chips">
      {suggestions.map((s) => (
        <button
          key={`${s.kind}:${s.pattern}`}
          type="button"
          class={cx('rule-chip', s.pattern === rule && 'rule-chip-chosen')}
          aria-pressed={s.pattern === rule}
          title={hidden ? undefined : s.pattern}
          onClick={() => onPick(s.pattern)}
        >
          {s.kind}
        </button>
      ))}
    </div>
  );
}
