// Hover hints: `Tooltip` around any element and `Hint`, the explanation behind an info button.
import { createContext, type ComponentChildren, type RefObject } from 'preact';
import { useContext, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { NumbersInText } from '../format/NumbersInText';
import { Icon } from './icons';
import { placeBeside, windowArea, type Side } from './placement';

export type { Side } from './placement';

const TipDelay = createContext(900);

// The root sets how long the pointer must rest before a hint opens.
export function HintTiming({ delay = 900, children }: { delay?: number; children: ComponentChildren }) {
  return <TipDelay.Provider value={delay}>{children}</TipDelay.Provider>;
}

// One hint open at a time on the page: opening one closes the others, pinned ones too.
const openListeners = new Set<(id: number) => void>();
let tipIds = 0;

function useTipChannel(closeSelf: () => void): { id: number; announce: () => void } {
  const [id] = useState(() => ++tipIds);
  const close = useRef(closeSelf);
  close.current = closeSelf;
  useEffect(() => {
    const onOpen = (other: number) => {
      if (other !== id) close.current();
    };
    openListeners.add(onOpen);
    return () => void openListeners.delete(onOpen);
  }, [id]);
  return { id, announce: () => openListeners.forEach((f) => f(id)) };
}

function useRestTimer(): { start: (run: () => void) => void; stop: () => void } {
  const delay = useContext(TipDelay);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  const stop = () => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    timer.current = undefined;
  };
  useEffect(() => stop, []);
  return {
    start: (run) => {
      stop();
      timer.current = setTimeout(run, delay);
    },
    stop,
  };
}

function focusVisible(el: EventTarget | null): boolean {
  try {
    return el instanceof Element && el.matches(':focus-visible');
  } catch {
    return false;
  }
}

const gap = 6;
const margin = 4;

function place(anchor: HTMLElement, box: HTMLElement, side: Side): void {
  const b = box.getBoundingClientRect();
  const at = placeBeside(anchor.getBoundingClientRect(), b, side, 'center', windowArea(), { gap, margin });
  box.style.left = `${Math.round(at.left)}px`;
  box.style.top = `${Math.round(at.top)}px`;
}

interface TipBoxProps {
  anchor: RefObject<HTMLElement>;
  side: Side;
  title?: ComponentChildren;
  text: ComponentChildren;
  boxRef?: RefObject<HTMLDivElement>;
}

function TipBox({ anchor, side, title, text, boxRef }: TipBoxProps) {
  const own = useRef<HTMLDivElement>(null);
  const box = boxRef ?? own;
  // Shown as a popover, so that it stands above everything and no scrolling box or
  // container around the anchor can cut or shift it; removing it hides it.
  useLayoutEffect(() => {
    try {
      box.current?.showPopover?.();
    } catch {
      // Without popovers it is an ordinary fixed box.
    }
  }, []);
  useLayoutEffect(() => {
    if (anchor.current && box.current) place(anchor.current, box.current, side);
  });
  const body = typeof text === 'string' ? <NumbersInText text={text} /> : text;
  const titled = title !== undefined && title !== null && title !== '';
  return (
    <div ref={box} popover="manual" role="tooltip" class={titled ? 'tip tip-titled' : 'tip'} data-side={side}>
      {titled && <div class="tip-title">{title}</div>}
      <div class="tip-text">{body}</div>
    </div>
  );
}

export interface TooltipProps {
  text: ComponentChildren;
  title?: ComponentChildren;
  side?: Side;
  children: ComponentChildren;
}

// The one element the pointer rests on, waiting for its hint to open: kept here rather than
// in each anchor, so that a grid of a thousand anchors sets up nothing until one is hovered.
let resting: { owner: object; timer: ReturnType<typeof setTimeout> } | null = null;

function restStart(owner: object, delay: number, run: () => void): void {
  restStop();
  const timer = setTimeout(() => {
    resting = null;
    run();
  }, delay);
  resting = { owner, timer };
}

// Stops the wait of `owner`, or of whichever element waits when none is named.
function restStop(owner?: object): void {
  if (!resting || (owner !== undefined && resting.owner !== owner)) return;
  clearTimeout(resting.timer);
  resting = null;
}

// Opens after the pointer rests on the element or when it gets keyboard focus; a click on
// the element closes it, since what the click opens must not sit under the hint, and so
// does Escape. Until it
// opens it is a bare span: the hint's channel and box exist only while it is open.
export function Tooltip({ text, title, side = 'top', children }: TooltipProps) {
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLSpanElement>(null);
  const delay = useContext(TipDelay);
  // An anchor gone while the pointer rested opens nothing.
  const show = () => {
    if (anchor.current?.isConnected) setOpen(true);
  };
  const hide = () => {
    restStop(anchor);
    setOpen(false);
  };
  return (
    <span
      ref={anchor}
      class="tip-anchor"
      onMouseEnter={() => restStart(anchor, delay, show)}
      onMouseLeave={hide}
      onFocusIn={(e) => focusVisible(e.target) && show()}
      onFocusOut={hide}
      onClick={hide}
      onKeyDown={(e) => {
        // Escape puts away a hint opened by the focus, and only that: what holds it (a
        // dialog, a panel) stays open.
        if (e.key !== 'Escape' || !open) return;
        e.preventDefault();
        hide();
      }}
    >
      {children}
      {open && <OpenTip anchor={anchor} side={side} title={title} text={text} onClose={() => setOpen(false)} />}
    </span>
  );
}

// An open hint closes the others as it opens, and closes when another opens.
function OpenTip({ onClose, ...box }: TipBoxProps & { onClose: () => void }) {
  const channel = useTipChannel(onClose);
  useLayoutEffect(() => channel.announce(), []);
  return <TipBox {...box} />;
}

export interface HintProps {
  title: string;
  text: ComponentChildren;
  side?: Side;
}

// Hover shows it; a click pins it until a press elsewhere, Escape, the button losing focus,
// or another hint opening.
export function Hint({ title, text, side = 'top' }: HintProps) {
  const [hovered, setHovered] = useState(false);
  const [pinned, setPinned] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const rest = useRestTimer();
  const close = () => {
    rest.stop();
    setHovered(false);
    setPinned(false);
  };
  const channel = useTipChannel(close);
  const open = hovered || pinned;

  useEffect(() => {
    if (!pinned) return;
    const onPress = (e: Event) => {
      const t = e.target as Node | null;
      if (t && (button.current?.contains(t) || box.current?.contains(t))) return;
      close();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') close();
    };
    document.addEventListener('pointerdown', onPress, true);
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      document.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [pinned]);

  const showHover = () => {
    channel.announce();
    setHovered(true);
  };
  return (
    <>
      <button
        ref={button}
        type="button"
        class="hint-button"
        aria-label={title}
        aria-expanded={open}
        onMouseDown={(e) => e.preventDefault()}
        onMouseEnter={() => rest.start(showHover)}
        onMouseLeave={() => {
          rest.stop();
          setHovered(false);
        }}
        onFocus={(e) => focusVisible(e.currentTarget) && showHover()}
        onBlur={close}
        onKeyDown={(e) => {
          if (e.key !== 'Escape' || !open) return;
          e.preventDefault();
          close();
        }}
        onClick={() => {
          if (pinned) return close();
          rest.stop();
          channel.announce();
          setPinned(true);
        }}
      >
        <Icon name="info" />
      </button>
      {open && <TipBox anchor={button} boxRef={box} side={side} title={title} text={text} />}
    </>
  );
}
