// How many rows of a long list to draw: the first ones at once, the rest a step per frame,
// so that unfolding hundreds of rows never holds the window still.
import { useEffect, useState } from 'preact/hooks';

export const FIRST_ROWS = 100;
export const ROWS_PER_FRAME = 100;

export function useStepped(total: number): number {
  const [shown, setShown] = useState(FIRST_ROWS);
  useEffect(() => {
    // A shorter list starts over, so that growing again is stepped again.
    if (total <= FIRST_ROWS) {
      if (shown !== FIRST_ROWS) setShown(FIRST_ROWS);
      return;
    }
    if (shown >= total) return;
    const frame = requestAnimationFrame(() => setShown((n) => n + ROWS_PER_FRAME));
    return () => cancelAnimationFrame(frame);
  }, [shown, total]);
  return Math.min(shown, total);
}
