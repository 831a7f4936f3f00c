// What the dialogs that preview and save a rule share: the rule suggested by the operation's
// text, the answer to the newest preview, and a save attempt with its failure.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api } from '../client';
import type { PatternSuggestion } from '../client/records';

// False once the dialog's body is gone: answers that come later are dropped.
export function useAlive(): { readonly current: boolean } {
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  return alive;
}

// The rules the backend proposes for the operation; the first one goes into the rule field.
export function useSuggestedRules(
  operation: number,
  alive: { readonly current: boolean },
  setRule: (pattern: string) => void,
  setError: (e: unknown) => void,
): PatternSuggestion[] {
  const [suggestions, setSuggestions] = useState<PatternSuggestion[]>([]);
  useEffect(() => {
    api.markSuggest(operation).then(
      (list) => {
        if (!alive.current) return;
        setSuggestions(list);
        setRule(list[0]?.pattern ?? '');
      },
      (e: unknown) => alive.current && setError(e),
    );
  }, []);
  return suggestions;
}

export type Answer<K, T> = { key: K; value: T } | { key: K; error: unknown };

// The answer to `ask(key)` for the newest key: an answer to an older key, or one that comes
// after the dialog is gone, is dropped; a null key clears it. `current` tells whether the
// answer shown belongs to the key as it is now.
export function useNewestAnswer<K extends ReadonlyArray<string | number>, T>(
  key: K | null,
  ask: (key: K) => Promise<T>,
  alive: { readonly current: boolean },
): { answer: Answer<K, T> | null; current: boolean } {
  const [answer, setAnswer] = useState<Answer<K, T> | null>(null);
  const newest = useRef(0);
  const id = JSON.stringify(key);
  useEffect(() => {
    const request = ++newest.current;
    if (key === null) return setAnswer(null);
    const fresh = () => alive.current && request === newest.current;
    ask(key).then(
      (value) => fresh() && setAnswer({ key, value }),
      (error: unknown) => fresh() && setAnswer({ key, error }),
    );
  }, [id]);
  return { answer, current: answer !== null && JSON.stringify(answer.key) === id };
}

// One save at a time; its failure is kept for the dialog to show.
export function useAttempt(alive: { readonly current: boolean }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const attempt = async (run: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await run();
    } catch (e) {
      if (alive.current) setError(e);
    } finally {
      if (alive.current) setBusy(false);
    }
  };
  return { busy, error, setError, attempt };
}
