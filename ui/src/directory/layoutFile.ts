// A saved mapping as a file a user gives another: the profile as the commands take it, in
// JSON and UTF-8. A loaded file is outside input: its size is bounded before a byte is read,
// its text must be UTF-8 and one JSON object; what it maps is the program's to check as it
// checks any mapping saved, and the signature is the program's to make again.
import type { FileProfile } from '../client/records';

export const MAX_LAYOUT_BYTES = 1024 * 1024;

export async function layoutFromFile(file: File): Promise<FileProfile> {
  if (file.size > MAX_LAYOUT_BYTES) throw `${file.name}: файл разметки больше 1 МиБ`;
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(await file.arrayBuffer());
  } catch {
    throw `${file.name}: файл разметки не в кодировке UTF-8`;
  }
  let value: unknown;
  try {
    value = JSON.parse(text.replace(/^\uFEFF/u, ''));
  } catch {
    throw `${file.name}: это не файл разметки — в нём не JSON`;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value) || typeof (value as { name?: unknown }).name !== 'string') {
    throw `${file.name}: это не файл разметки — нет её названия`;
  }
  const { signature: _made, ...profile } = value as FileProfile;
  return profile as FileProfile;
}

// Two names the program takes for one: their case and their runs of spaces aside.
export function sameName(a: string, b: string): boolean {
  const plain = (t: string) => t.trim().replace(/\s+/gu, ' ').toLowerCase();
  return plain(a) === plain(b);
}

// The name a loaded mapping is offered when its own is taken: the first free «… (2)», «… (3)».
export function freeName(name: string, taken: ReadonlyArray<string>): string {
  for (let n = 2; ; n++) {
    const next = `${name} (${n})`;
    if (!taken.some((t) => sameName(t, next))) return next;
  }
}
