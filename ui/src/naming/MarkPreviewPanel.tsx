// What a label with its rule would take: the count, a few of the operations, and the
// operations another label keeps. Shared by the dialogs that name a side or an own account.
import type { ComponentChildren } from 'preact';
import { errorText } from '../client';
import type { MarkPreview } from '../client/records';
import { cx } from '../components/cx';
import { usePrivate } from '../components/privacy';
import { dotDate } from '../format/days';
import { Money } from '../format/MoneyAmount';
import { groupedCount } from '../format/numbers';

export interface MarkPreviewPanelProps {
  preview: MarkPreview | null;
  error: unknown;
  label: string;
  stale: boolean;
  // The first line when the rule finds operations; the side's wording by default.
  gainText?: (gain: number, label: string) => ComponentChildren;
  // Lines of the caller's own under the box's content.
  extra?: ComponentChildren;
}

// A party's label is private: it is hidden with the figures.
export const privateLabel = (label: string) => <span class="sensitive">{label}</span>;

export const sideGainText = (gain: number, label: string) => <>Сторону «{privateLabel(label)}» получат операций: {groupedCount(gain)}</>;

// The preview's name for operations that the rule's text meets in the statement but that
// resolve to no side: their card number was already replaced when the rules ran.
export const noSideLabel = 'без стороны';

export function takenLine(label: string, count: number): ComponentChildren {
  if (label === noSideLabel) {
    return `Ещё ${groupedCount(count)} совпали с текстом выписки, но правило их не узнаёт — номер карты в нём уже заменён.`;
  }
  return <>{`Ещё ${groupedCount(count)} совпали, но их узнаёт «`}{privateLabel(label)}{'» — его правило длиннее.'}</>;
}

export function MarkPreviewPanel({ preview, error, label, stale, gainText = sideGainText, extra }: MarkPreviewPanelProps) {
  const hidden = usePrivate();
  if (error !== null && error !== undefined) return <p class="dialog-error mark-preview-error">{errorText(error)}</p>;
  if (preview === null) return null;
  return (
    <div class={cx('mark-preview', stale && 'mark-preview-stale')} aria-busy={stale}>
      <div class="mark-preview-head">
        {preview.gain > 0 ? gainText(preview.gain, label) : 'Правило не находит новых операций'}
        {preview.already > 0 && <span class="mark-preview-dim">{` · уже с этим названием: ${groupedCount(preview.already)}`}</span>}
      </div>
      {preview.samples.length > 0 && (
        <ul class="mark-preview-samples">
          {preview.samples.map((s) => (
            <li key={s.id} class="mark-preview-sample">
              <span class="mark-preview-dim num">{dotDate(s.date)}</span>
              <span class="mark-preview-title sensitive" title={hidden ? undefined : s.title}>{s.title}</span>
              <Money amount={s.amount} currency={s.currency} sign class="mark-preview-amount" />
            </li>
          ))}
        </ul>
      )}
      {preview.taken.map((t) => (
        <p key={t.label} class="mark-preview-taken">{takenLine(t.label, t.count)}</p>
      ))}
      {extra}
    </div>
  );
}
