// Lines of a chart's hover tip.
import type { ComponentChildren } from 'preact';
import { cx } from '../components/cx';

export function TipTitle({ children }: { children: ComponentChildren }) {
  return <div class="analytics-tip-title">{children}</div>;
}

export function TipLine({ label, color, children }: { label: ComponentChildren; color?: string; children?: ComponentChildren }) {
  return (
    <div class="analytics-tip-line">
      <span class="analytics-tip-label">
        {color !== undefined && <span class="analytics-tip-mark" style={{ background: color }} />}
        {label}
      </span>
      {children !== undefined && <span class="num">{children}</span>}
    </div>
  );
}

export function TipNote({ warning, children }: { warning?: boolean; children: ComponentChildren }) {
  return <div class={cx('analytics-tip-note', warning && 'analytics-warning')}>{children}</div>;
}
