import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

export interface Load<T> {
  data: T | undefined;
  error: unknown;
  loading: boolean;
  reload: () => void;
}

interface LoadState<T> {
  data: T | undefined;
  error: unknown;
  loading: boolean;
}

// Runs the loader on mount, on every change of `deps` and on `reload`. Answers may come in
// any order: only the newest request may land, and a failure keeps the last good data.
// The loader itself is not a dependency: what it fetches must show in `deps`.
// The request leaves as soon as the component is rendered, not after the next frame:
// at start the first frame of the window takes longer than the overview's answer.
export function useLoad<T>(loader: () => Promise<T>, deps: ReadonlyArray<unknown>, first?: { value: T }): Load<T> {
  const [state, setState] = useState<LoadState<T>>(() =>
    first ? { data: first.value, error: null, loading: false } : { data: undefined, error: null, loading: true },
  );
  const [reloads, setReloads] = useState(0);
  const newest = useRef(0);
  const current = useRef(loader);
  current.current = loader;
  // An answer already in hand stands for the first load.
  const answered = useRef(first !== undefined);

  useLayoutEffect(() => {
    if (answered.current) {
      answered.current = false;
      return;
    }
    const request = ++newest.current;
    setState((s) => (s.loading ? s : { ...s, loading: true }));
    let pending: Promise<T>;
    try {
      pending = current.current();
    } catch (e) {
      pending = Promise.reject(e);
    }
    pending.then(
      (data) => {
        if (request === newest.current) setState({ data, error: null, loading: false });
      },
      (error: unknown) => {
        if (request === newest.current) setState((s) => ({ data: s.data, error, loading: false }));
      },
    );
  }, [...deps, reloads]);

  // After unmount nothing may land.
  useEffect(() => () => void ++newest.current, []);

  const reload = useCallback(() => setReloads((n) => n + 1), []);
  return { ...state, reload };
}
