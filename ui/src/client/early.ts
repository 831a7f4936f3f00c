// Answers asked before the page is first drawn (main.tsx): the first load that wants one
// takes it instead of asking again. A change of the books before then makes them stale:
// they are forgotten, and the loads ask afresh.
import { listen } from './bridge';

const early = new Map<string, Promise<unknown>>();
let watching = false;

export function askEarly<T>(key: string, asking: () => Promise<T>): Promise<T> {
  if (!watching) {
    watching = true;
    listen('books-changed', () => early.clear());
  }
  const answer = asking();
  // One nobody takes must not be reported as an unhandled failure.
  answer.catch(() => undefined);
  early.set(key, answer);
  return answer;
}

export function takeEarly<T>(key: string, asking: () => Promise<T>): Promise<T> {
  const answer = early.get(key) as Promise<T> | undefined;
  early.delete(key);
  return answer ?? asking();
}

// The books changed in the page itself: nothing asked before stands.
export function forgetEarly(): void {
  early.clear();
}
