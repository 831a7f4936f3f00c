import type { ComponentChildren } from 'preact';
import { createPortal } from 'preact/compat';
import { useEffect, useId, useLayoutEffect, useRef } from 'preact/hooks';
import { Button } from './Button';

export interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ComponentChildren;
  description?: ComponentChildren;
  children?: ComponentChildren;
}

const firstFocus = 'input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), [data-autofocus]';
const tabbable =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

function tabStops(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(tabbable)].filter((e) => e.tabIndex >= 0);
}

// A modal box over the dimmed window. The focus stays inside while it is open and goes
// back to where it came from when it closes.
export function Dialog({ open, onOpenChange, title, description, children }: DialogProps) {
  if (!open) return null;
  return createPortal(
    <DialogBox onClose={() => onOpenChange(false)} title={title} description={description}>
      {children}
    </DialogBox>,
    document.body,
  );
}

interface BoxProps {
  onClose: () => void;
  title: ComponentChildren;
  description?: ComponentChildren;
  children?: ComponentChildren;
}

function DialogBox({ onClose, title, description, children }: BoxProps) {
  const box = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const descriptionId = useId();
  const close = useRef(onClose);
  close.current = onClose;

  useLayoutEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    const el = box.current!;
    (el.querySelector<HTMLElement>(firstFocus) ?? el).focus();

    // Focus that wanders out (a click on the page behind, a script) is brought back.
    const onFocusIn = (e: FocusEvent) => {
      if (e.target instanceof Node && !el.contains(e.target)) (tabStops(el)[0] ?? el).focus();
    };
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('focusin', onFocusIn);
      if (opener && opener.isConnected) opener.focus();
    };
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !e.defaultPrevented) {
        e.preventDefault();
        close.current();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Tab') return;
    const stops = tabStops(box.current!);
    if (stops.length === 0) {
      e.preventDefault();
      return;
    }
    const first = stops[0]!;
    const last = stops[stops.length - 1]!;
    const at = document.activeElement;
    if (e.shiftKey && (at === first || at === box.current)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && at === last) {
      e.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      class="dialog-scrim"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) close.current();
      }}
    >
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={description === undefined ? undefined : descriptionId}
        tabIndex={-1}
        class="dialog"
        onKeyDown={onKeyDown}
      >
        <div class="dialog-head">
          <div class="dialog-titles">
            <h2 id={titleId} class="dialog-title">{title}</h2>
            {description !== undefined && <p id={descriptionId} class="dialog-description">{description}</p>}
          </div>
          <Button variant="ghost" size="icon" icon="x" aria-label="Закрыть" title="Закрыть" onClick={() => close.current()} />
        </div>
        {children}
      </div>
    </div>
  );
}
