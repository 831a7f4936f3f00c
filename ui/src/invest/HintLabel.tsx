import type { ComponentChildren } from 'preact';
import { Hint } from '../components/tooltip';

// A label or title followed by its hint's button; the hint is titled like the label
// unless told otherwise.
export function HintLabel({ label, hint, title }: { label: string; hint: ComponentChildren; title?: string }) {
  return (
    <span class="invest-hint-label">
      {label}
      <Hint title={title ?? label} text={hint} />
    </span>
  );
}
