// Interface settings kept in the webview's storage under keys that begin with "korvelin.".
// Storage can be unavailable or full; a setting then lives for the page only.
import { useCallback, useState } from 'preact/hooks';

export interface WidthBounds {
  initial: number;
  min: number;
  max: number;
}

function read(storage: () => Storage, key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

function write(storage: () => Storage, key: string, value: string): void {
  try {
    storage().setItem(key, value);
  } catch {
    // Not kept; the value still holds for this page.
  }
}

const local = () => window.localStorage;
const session = () => window.sessionStorage;

export function clampWidth(width: number, bounds: WidthBounds): number {
  return Math.min(bounds.max, Math.max(bounds.min, Math.round(width)));
}

// A missing, zero or non-numeric text gives the default; anything else is pulled into bounds.
export function storedWidthOf(text: string | null, bounds: WidthBounds): number {
  const n = text === null || text.trim() === '' ? NaN : Number(text);
  if (!Number.isFinite(n) || n === 0) return bounds.initial;
  return clampWidth(n, bounds);
}

function useStored<T>(initial: () => T, save: (value: T) => void, normalize: (value: T) => T = (v) => v) {
  const [value, setValue] = useState<T>(initial);
  const set = useCallback((next: T) => {
    const v = normalize(next);
    setValue(v);
    save(v);
  }, []);
  return [value, set] as const;
}

export function useStoredFlag(name: string, initial = false): readonly [boolean, (on: boolean) => void] {
  const key = `korvelin.${name}`;
  return useStored(
    () => {
      const text = read(local, key);
      return text === null ? initial : text === '1';
    },
    (on) => write(local, key, on ? '1' : '0'),
  );
}

export function useStoredWidth(name: string, bounds: WidthBounds): readonly [number, (width: number) => void] {
  const key = `korvelin.width.${name}`;
  return useStored(
    () => storedWidthOf(read(local, key), bounds),
    (width) => write(local, key, String(width)),
    (width) => clampWidth(width, bounds),
  );
}

// Kept for as long as the window is open.
export function useSessionValue(name: string, initial: string): readonly [string, (value: string) => void] {
  const key = `korvelin.${name}`;
  return useStored(
    () => read(session, key) ?? initial,
    (value) => write(session, key, value),
  );
}
