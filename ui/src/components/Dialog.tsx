import type { ComponentChildren } from 'preact';
import { useId, useLayoutEffect, useRef } from 'preact/hooks';
import { Button } from './Button';

export interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ComponentChildren;
  description?: ComponentChildren;
  children?: ComponentChildren;
  // A dialog that holds a table: as wide as the window allows.
  wide?: boolean;
}

const firstFocus = 'input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), [data-autofocus]';
const tabbable =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

// Marks the field whose prefilled text is chosen as the dialog opens.
const selectOnOpen = 'data-select-on-open';

function tabStops(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(tabbable)].filter((e) => e.tabIndex >= 0);
}

// A modal box over the dimmed window. The focus stays inside while it is open and goes
// back to where it came from when it closes.
export function Dialog({ open, onOpenChange, title, description, children, wide = false }: DialogProps) {
  if (!open) return null;
  return (
    <DialogBox onClose={() => onOpenChange(false)} title={title} description={description} wide={wide}>
      {children}
    </DialogBox>
  );
}

interface BoxProps {
  onClose: () => void;
  title: ComponentChildren;
  description?: ComponentChildren;
  children?: ComponentChildren;
  wide: boolean;
}

// A native modal dialog stands in the top layer over the whole window and makes the rest
// of the page inert; the layer itself is the dimmed backdrop, the box sits in it.
function DialogBox({ onClose, title, description, children, wide }: BoxProps) {
  const layer = useRef<HTMLDialogElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const descriptionId = useId();

  useLayoutEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    const dialog = layer.current!;
    try {
      dialog.showModal();
    } catch {
      dialog.setAttribute('open', '');
    }
    const el = box.current!;
    const first = el.querySelector<HTMLElement>(firstFocus) ?? el;
    first.focus();
    // A field filled in for the user to confirm or replace: what is typed replaces it.
    if (first instanceof HTMLInputElement && first.hasAttribute(selectOnOpen)) first.select();
    return () => {
      if (dialog.open) dialog.close();
      if (opener && opener.isConnected) opener.focus();
    };
  }, []);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      // Something inside (an edit field giving up) may have taken the key already.
      const handled = e.defaultPrevented;
      e.preventDefault();
      if (!handled) onClose();
      return;
    }
    if (e.key !== 'Tab') return;
    const stops = tabStops(box.current!);
    const first = stops[0];
    const last = stops[stops.length - 1];
    const at = document.activeElement;
    if (!first || !last) {
      e.preventDefault();
    } else if (e.shiftKey && (at === first || at === box.current)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && at === last) {
      e.preventDefault();
      first.focus();
    }
  };

  return (
    <dialog
      ref={layer}
      class="dialog-layer"
      aria-labelledby={titleId}
      aria-describedby={description === undefined ? undefined : descriptionId}
      onCancel={(e) => e.preventDefault()}
      onKeyDown={onKeyDown}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div ref={box} tabIndex={-1} class={wide ? 'dialog dialog-wide' : 'dialog'}>
        <div class="dialog-head">
          <div class="dialog-titles">
            <h2 id={titleId} class="dialog-title">{title}</h2>
            {description !== undefined && <p id={descriptionId} class="dialog-description">{description}</p>}
          </div>
          <Button variant="ghost" size="icon" icon="x" aria-label="Закрыть" title="Закрыть" onClick={onClose} />
        </div>
        {children}
      </div>
    </dialog>
  );
}
