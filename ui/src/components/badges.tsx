import type { ComponentChildren } from 'preact';
import { cx } from './cx';
import { Tooltip } from './tooltip';

export type Tone = 'neutral' | 'accent' | 'good' | 'warning' | 'critical';

export function Badge({ tone = 'neutral', children }: { tone?: Tone; children: ComponentChildren }) {
  return <span class={`badge tone-${tone}`}>{children}</span>;
}

export function IconBadge({ tone = 'neutral', label, children }: {
  tone?: Exclude<Tone, 'accent'> | 'muted';
  label: string;
  children: ComponentChildren;
}) {
  return (
    <span class={`icon-badge tone-${tone}`} role="img" aria-label={label} title={label}>{children}</span>
  );
}

export function StatusDot({ tone, label, hollow = false, hint = true }: {
  tone: Tone;
  label: string;
  hollow?: boolean;
  hint?: boolean;
}) {
  const dot = <span class={cx('status-dot', `dot-${tone}`, hollow && 'status-dot-hollow')} role="img" aria-label={label} />;
  return hint ? <Tooltip text={label}>{dot}</Tooltip> : dot;
}
