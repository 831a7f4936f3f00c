// Cards, page bodies and the empty, loading and error states.
import type { ComponentChildren } from 'preact';
import { errorText } from '../client';
import { withFigures } from '../format/NumbersInText';
import { cx } from './cx';

export function Card({ class: cls, children }: { class?: string; children?: ComponentChildren }) {
  return <div class={cx('card', cls)}>{children}</div>;
}

export function CardHeader({ title, right }: { title: ComponentChildren; right?: ComponentChildren }) {
  return (
    <div class="card-header">
      <h3 class="card-title">{title}</h3>
      {right !== undefined && <div class="card-header-right">{withFigures(right)}</div>}
    </div>
  );
}

export function PageHeader({ title, subtitle, actions }: {
  title: ComponentChildren;
  subtitle?: ComponentChildren;
  actions?: ComponentChildren;
}) {
  return (
    <header class="page-header">
      <div class="page-header-titles">
        <h1 class="page-title">{title}</h1>
        {subtitle !== undefined && <p class="page-subtitle">{withFigures(subtitle)}</p>}
      </div>
      {actions !== undefined && <div class="page-actions">{actions}</div>}
    </header>
  );
}

export function Page({ children }: { children?: ComponentChildren }) {
  return (
    <div class="page">
      <div class="page-content">{children}</div>
    </div>
  );
}

export function KeyFigure({ label, children, note }: { label: ComponentChildren; children: ComponentChildren; note?: ComponentChildren }) {
  return (
    <div class="key-figure">
      <div class="key-figure-label">{label}</div>
      <div class="key-figure-value num">{children}</div>
      {note !== undefined && <div class="key-figure-note">{withFigures(note)}</div>}
    </div>
  );
}

export function AutoGrid({ min = 150, children }: { min?: number; children?: ComponentChildren }) {
  return <div class="auto-grid" style={{ '--grid-min': `${min}px` }}>{children}</div>;
}

export function EmptyText({ children }: { children: ComponentChildren }) {
  return <p class="empty-text">{children}</p>;
}

export function EmptyState({ title, text, action }: { title: ComponentChildren; text?: ComponentChildren; action?: ComponentChildren }) {
  return (
    <div class="empty-state">
      <div class="empty-state-title">{title}</div>
      {text !== undefined && <p class="empty-state-text">{text}</p>}
      {action !== undefined && <div class="empty-state-action">{action}</div>}
    </div>
  );
}

export function ErrorBlock({ error }: { error: unknown }) {
  if (error === null || error === undefined) return null;
  return <div class="error-block" role="alert">{errorText(error)}</div>;
}

export function Loading() {
  return <p class="loading">Загрузка…</p>;
}

export function ChangeLine({ what, from, to }: { what: ComponentChildren; from: ComponentChildren; to: ComponentChildren }) {
  return (
    <div class="change-line">
      <span class="change-what">{what}:</span> <s class="change-from">{from}</s>
      <span class="change-arrow" role="img" aria-label="станет">→</span>
      <span class="change-to">{to}</span>
    </div>
  );
}
