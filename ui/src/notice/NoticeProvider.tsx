// One notice at a time at the bottom of the main area, with an undo for changes the user
// may regret.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useRef, useState } from 'preact/hooks';
import { errorText, useBooks } from '../client';
import { Button } from '../components/Button';

export interface Notice {
  text: string;
  detail?: string;
  tone?: 'critical';
  undo?: () => Promise<unknown>;
}

export type ShowNotice = (notice: Notice) => void;

// How long a notice stays while nobody looks at it.
export const undoLifetime = 8000;
export const criticalLifetime = 10000;
export const plainLifetime = 5000;

export function lifetimeOf(notice: Notice): number {
  if (notice.undo) return undoLifetime;
  return notice.tone === 'critical' ? criticalLifetime : plainLifetime;
}

const NoticeContext = createContext<ShowNotice | null>(null);

interface Shown extends Notice {
  serial: number;
}

export function NoticeProvider({ children }: { children: ComponentChildren }) {
  const { changed } = useBooks();
  const [shown, setShown] = useState<Shown | null>(null);
  const serial = useRef(0);

  const show = useCallback<ShowNotice>((notice) => setShown({ ...notice, serial: ++serial.current }), []);
  const dismiss = useCallback(() => setShown(null), []);

  const undo = async (notice: Shown) => {
    setShown(null);
    try {
      await notice.undo!();
      show({ text: 'Отменено' });
    } catch (e) {
      show({ text: 'Не отменено', detail: errorText(e), tone: 'critical' });
    }
    changed();
  };

  return (
    <NoticeContext.Provider value={show}>
      {children}
      <div class="notice-strip" role="status" aria-live="polite" aria-atomic="true">
        {shown && <NoticeBox key={shown.serial} notice={shown} onDismiss={dismiss} onUndo={() => void undo(shown)} />}
      </div>
    </NoticeContext.Provider>
  );
}

interface BoxProps {
  notice: Notice;
  onDismiss: () => void;
  onUndo: () => void;
}

// Where Ctrl+Z belongs to what the user types.
function typing(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));
}

export const undoKeyText = 'Ctrl+Z';

// The time runs only while the pointer is outside and the focus is not inside; pausing
// keeps what was left. Ctrl+Z undoes from anywhere but a field, so that undo needs neither
// the pointer nor a race to the notice.
function NoticeBox({ notice, onDismiss, onUndo }: BoxProps) {
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const left = useRef(lifetimeOf(notice));
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;

  const undo = useRef(onUndo);
  undo.current = onUndo;
  useEffect(() => {
    if (!notice.undo) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key.toLowerCase() !== 'z' && e.code !== 'KeyZ') return;
      if (!(e.ctrlKey || e.metaKey) || e.shiftKey || e.altKey || e.defaultPrevented || typing(e.target)) return;
      e.preventDefault();
      undo.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  useEffect(() => {
    if (hovered || focused) return;
    const started = Date.now();
    const timer = setTimeout(() => dismiss.current(), left.current);
    return () => {
      clearTimeout(timer);
      left.current = Math.max(0, left.current - (Date.now() - started));
    };
  }, [hovered, focused]);

  return (
    <div
      class={notice.tone === 'critical' ? 'notice notice-critical' : 'notice'}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onFocusIn={() => setFocused(true)}
      onFocusOut={(e) => {
        if (!(e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget))) setFocused(false);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          onDismiss();
        }
      }}
    >
      <span class="notice-text">
        <span class="notice-main">{notice.text}</span>
        {notice.detail !== undefined && notice.detail !== '' && (
          <>
            {' · '}
            <span class="notice-detail">{notice.detail}</span>
          </>
        )}
      </span>
      {notice.undo && (
        <button type="button" class="notice-undo" aria-keyshortcuts="Control+Z" title={`Отменить (${undoKeyText})`} onClick={onUndo}>
          Отменить
        </button>
      )}
      <Button variant="ghost" size="icon" icon="x" class="notice-close" aria-label="Закрыть уведомление" title="Закрыть уведомление" onClick={onDismiss} />
    </div>
  );
}

export function useNotice(): ShowNotice {
  const show = useContext(NoticeContext);
  if (!show) throw new Error('NoticeProvider не подключён');
  return show;
}
