// «Выгрузить» in the feed's header: the operations of the filter as a table, or the whole
// book as a journal. The program asks where to save; a long export shows how far it has
// come, and the notice names the file (in private mode without the count).
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { api, errorText, listen } from '../client';
import { exportNeedsQuery } from '../client/records';
import type { ExportFormat, ExportProgress, ExportedBooks, OpsQuery } from '../client/records';
import { Button } from '../components/Button';
import { keepInside } from '../components/placement';
import { usePrivate } from '../components/privacy';
import { rovingIndex } from '../components/roving';
import { groupedCount, plural } from '../format/numbers';
import { useNotice } from '../notice/NoticeProvider';

// Every form the program writes (the wire's ExportFormat), in the menu's order: a form
// added to the program leaves this record incomplete until it is labelled here.
const exportLabels: Record<ExportFormat, string> = {
  csv: 'Таблица CSV — операции по фильтру',
  journal: 'Журнал hledger / ledger — вся книга',
};

export const exportChoices: ReadonlyArray<{ format: ExportFormat; label: string }> = (
  Object.keys(exportLabels) as ExportFormat[]
).map((format) => ({ format, label: exportLabels[format] }));

// The count as the feed counts its rows; a journal's moves between an account and its
// own deposit, which the feed leaves out, are said beside it.
export function exportedText(done: ExportedBooks, hideCount: boolean): string {
  if (hideCount) return `Выгружено: ${done.path}`;
  const n = done.count;
  const verb = plural(n, 'Выгружена', 'Выгружено', 'Выгружено');
  const counted = `${verb} ${groupedCount(n)} ${plural(n, 'операция', 'операции', 'операций')}`;
  const m = done.internal;
  if (m === 0) return `${counted}: ${done.path}`;
  const moves = `${groupedCount(m)} ${plural(m, 'операция', 'операции', 'операций')} внутри счёта (на вклад и обратно)`;
  return `${counted} и ${moves}, которых нет в ленте: ${done.path}`;
}

// The part written, 0..1; none before the first event.
export function progressShare(p: ExportProgress | null): number | null {
  if (p === null || p.total <= 0) return null;
  return Math.min(1, p.done / p.total);
}

export function ExportMenu({ query }: { query: () => OpsQuery }) {
  const notify = useNotice();
  const hideCount = usePrivate();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<ExportProgress | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const items = useRef<Array<HTMLButtonElement | null>>([]);
  const menu = useRef<HTMLDivElement>(null);
  // The menu closed, the keyboard goes back to «Выгрузить».
  const close = () => {
    setOpen(false);
    root.current?.querySelector<HTMLButtonElement>('.export-button')?.focus();
  };

  // Under «Выгрузить», its right edges lined up with the button's, moved to stay within the
  // page where the button sits near its edge (a narrow page beside an operation's card).
  useLayoutEffect(() => {
    const button = root.current?.querySelector<HTMLElement>('.export-button');
    if (!open || !menu.current || !button) return;
    const box = menu.current;
    const fit = () => keepInside(box, button, 'end', { gap: 4, margin: 8 });
    fit();
    window.addEventListener('resize', fit);
    return () => window.removeEventListener('resize', fit);
  }, [open]);

  useEffect(() => {
    if (!open) return;
    items.current[0]?.focus();
    const away = (e: PointerEvent) => {
      if (!(e.target instanceof Node && root.current?.contains(e.target))) setOpen(false);
    };
    document.addEventListener('pointerdown', away);
    return () => document.removeEventListener('pointerdown', away);
  }, [open]);

  useEffect(() => {
    if (!busy) return;
    return listen('export-progress', (payload) => setProgress(payload as ExportProgress));
  }, [busy]);

  const run = async (format: ExportFormat) => {
    close();
    setBusy(true);
    setProgress(null);
    try {
      const done = await api.exportBooks(format, exportNeedsQuery[format] ? query() : null);
      if (done !== null) notify({ text: exportedText(done, hideCount) });
    } catch (e) {
      notify({ text: 'Не выгружено', detail: errorText(e), tone: 'critical' });
    } finally {
      setBusy(false);
      setProgress(null);
    }
  };

  const onMenuKey = (e: KeyboardEvent) => {
    const at = items.current.findIndex((b) => b === document.activeElement);
    if (e.key === 'Escape') {
      e.preventDefault();
      close();
    } else if (e.key === 'Tab') {
      // Tab leaves the menu as it leaves any popup: closed.
      setOpen(false);
    } else {
      const next = rovingIndex(e.key, at, exportChoices.length);
      if (next === null || e.key === 'ArrowLeft' || e.key === 'ArrowRight') return;
      e.preventDefault();
      items.current[next]?.focus();
    }
  };

  const share = progressShare(progress);
  return (
    <div class="export-menu" ref={root}>
      {/* Busy, it stays focusable: a choice hands the keyboard back to it. */}
      <Button
        class="export-button"
        icon="download"
        aria-disabled={busy ? 'true' : undefined}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => !busy && setOpen(!open)}
      >
        Выгрузить
      </Button>
      {open && (
        <div ref={menu} class="export-choices" role="menu" aria-label="Выгрузить" onKeyDown={onMenuKey}>
          {exportChoices.map((c, i) => (
            <button
              key={c.format}
              type="button"
              role="menuitem"
              class="export-choice"
              ref={(b) => {
                items.current[i] = b;
              }}
              onClick={() => void run(c.format)}
            >
              {c.label}
            </button>
          ))}
        </div>
      )}
      {busy && share !== null && (
        <div class="export-progress" role="progressbar" aria-label="Выгрузка" aria-valuemin={0} aria-valuemax={100}
          aria-valuenow={Math.round(share * 100)}>
          <div class="export-progress-bar" style={{ width: `${(share * 100).toFixed(1)}%` }} />
        </div>
      )}
    </div>
  );
}
