// Answers asked before the page is first drawn (main.tsx): the first load that wants one
// takes it instead of asking again. A change of the books before then makes them stale:
// they are forgotten, and the loads ask afresh.
import { listen } from './bridge';

const early = new Map<string, Promise<unknown>>();
// What an answer asked early gave, once it came: the load that takes it draws it in its
// first render, without a render of the wait before.
const given = new Map<string, unknown>();
let watching = false;

export function askEarly<T>(key: string, asking: () => Promise<T>): Promise<T> {
  if (!watching) {
    watching = true;
    listen('books-changed', forgetEarly);
  }
  const answer = asking();
  // One nobody takes must not be reported as an unhandled failure.
  answer.then(
    (value) => {
      if (early.get(key) === answer) given.set(key, value);
    },
    () => undefined,
  );
  early.set(key, answer);
  return answer;
}

export function takeEarly<T>(key: string, asking: () => Promise<T>): Promise<T> {
  const answer = early.get(key) as Promise<T> | undefined;
  early.delete(key);
  given.delete(key);
  return answer ?? asking();
}

// The answer asked early under `key` when it has come; taken, as by takeEarly.
export function takeEarlyGiven<T>(key: string): { value: T } | undefined {
  if (!given.has(key)) return undefined;
  const value = given.get(key) as T;
  early.delete(key);
  given.delete(key);
  return { value };
}

// The books changed in the page itself: nothing asked before stands.
export function forgetEarly(): void {
  early.clear();
  given.clear();
}
