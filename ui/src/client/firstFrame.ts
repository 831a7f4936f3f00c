// The window's first frame at start. What only fills the frame around the screen (the
// version, the start-up error and so the update check) is asked once that frame is
// painted: an answer landing before it would redraw the page first and put off the
// overview's figures.
let painted: Promise<void> = Promise.resolve();

// A window that draws no frame (hidden at start) is not waited for beyond this.
const FIRST_FRAME_WAIT_MS = 250;

// Called by main.tsx right before its first render.
export function awaitFirstFrame(): void {
  painted = new Promise((resolve) => {
    // Frame callbacks run before the frame is painted: the task after it comes once it is.
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, FIRST_FRAME_WAIT_MS);
  });
}

// `ask` run once the first frame is painted; at once (in a microtask) after it, and
// wherever main.tsx did not render the page.
export function afterFirstFrame<T>(ask: () => Promise<T>): Promise<T> {
  return painted.then(ask);
}
