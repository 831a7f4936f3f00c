// A statement page's words for the PDF layout's tests, placed as a printed line puts them.
import type { PreviewWord } from '../src/client/records';

// The words of `text` from x on, 5 pt a character and 2.5 pt a blank.
export function words(page: number, y: number, x: number, text: string): PreviewWord[] {
  const out: PreviewWord[] = [];
  let at = x;
  for (const t of text.split(' ')) {
    out.push({ page, x0: at, x1: at + t.length * 5, y, text: t });
    at += t.length * 5 + 2.5;
  }
  return out;
}

// The same words ending at x1, as a right-aligned amount stands.
export const right = (page: number, y: number, x1: number, text: string) =>
  words(page, y, x1 - text.length * 5 - 2.5 * (text.split(' ').length - 1), text);
