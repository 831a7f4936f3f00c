// A bridge object like the one the shell puts into the page, answering from a function.
import { vi } from 'vitest';
import type { Bridge, Unlisten } from '../src/client/bridge';

export interface FakeBridge extends Bridge {
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  emit(event: string, payload: unknown): void;
  listeners(event: string): number;
}

type Answer = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

export function fakeBridge(answer: Answer): FakeBridge {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const calls: FakeBridge['calls'] = [];
  return {
    calls,
    invoke(cmd, args) {
      calls.push({ cmd, args });
      return answer(cmd, args);
    },
    // Registration completes later, as in the shell.
    listen(event, handler): Promise<Unlisten> {
      return Promise.resolve().then(() => {
        const set = handlers.get(event) ?? new Set();
        set.add(handler);
        handlers.set(event, set);
        return () => void set.delete(handler);
      });
    },
    emit(event, payload) {
      for (const h of handlers.get(event) ?? []) h(payload);
    },
    listeners(event) {
      return handlers.get(event)?.size ?? 0;
    },
  };
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Lets every settled promise run its handlers; works with fake timers too.
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) {
    if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(0);
    else await new Promise((r) => setTimeout(r, 0));
  }
}
