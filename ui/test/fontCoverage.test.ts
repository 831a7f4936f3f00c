// Every character our own texts can show is in a face the interface ships: one that none
// holds sends the page to the system's fonts for a fallback, which holds the first frame
// of every start (the "≈" before the capital did).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const repo = path.resolve(ui, '..');

function files(dir: string, ends: string[]): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) return files(full, ends);
    return ends.some((e) => name.endsWith(e)) ? [full] : [];
  });
}

// The unicode-range of every "Inter Variable" face of a style sheet.
function ranges(css: string): Array<[number, number]> {
  const out: Array<[number, number]> = [];
  for (const face of css.matchAll(/@font-face\s*{([^}]*)}/g)) {
    const body = face[1] ?? '';
    if (!/font-family:\s*['"]Inter Variable['"]/.test(body)) continue;
    const range = /unicode-range:\s*([^;]+);/.exec(body)?.[1];
    if (!range) continue;
    for (const part of range.split(',')) {
      const [from, to] = part.trim().replace(/^U\+/i, '').split('-');
      out.push([parseInt(from ?? '', 16), parseInt(to ?? from ?? '', 16)]);
    }
  }
  return out;
}

const shipped = [
  ...ranges(readFileSync(path.join(ui, 'node_modules/@fontsource-variable/inter/wght.css'), 'utf8')),
  ...ranges(readFileSync(path.join(ui, 'src/theme/theme.css'), 'utf8')),
];
const covered = (c: number) => shipped.some(([from, to]) => c >= from && c <= to);

// The characters beyond ASCII in the text outside comments, each with where it stands.
function characters(file: string, text: string): Map<string, string> {
  const seen = new Map<string, string>();
  text.split('\n').forEach((line, i) => {
    if (/^\s*(\/\/|\/\*|\*)/.test(line)) return;
    const code = line.replace(/\s\/\/\s.*$/, '');
    const escaped = [...code.matchAll(/\\u([0-9a-fA-F]{4})/g)].map((m) => String.fromCodePoint(parseInt(m[1]!, 16)));
    for (const ch of [...code, ...escaped])
      if (ch.codePointAt(0)! > 0x7f && !seen.has(ch)) seen.set(ch, `${file}:${i + 1}`);
  });
  return seen;
}

// The double-quoted literals of a C++ file, where the texts the interface shows are.
const literals = (text: string) => [...text.matchAll(/"(?:[^"\\\n]|\\.)*"/g)].map((m) => m[0]).join('\n');

describe('font coverage', () => {
  it('finds in the shipped faces the characters of the approximate sum, the rouble and the arrow', () => {
    for (const ch of '≈₽→№−') expect(covered(ch.codePointAt(0)!), ch).toBe(true);
    expect(covered('✓'.codePointAt(0)!)).toBe(false);
  });

  it('has every character of the interface and of the program texts in a shipped face', () => {
    const missing: string[] = [];
    const look = (file: string, text: string) => {
      for (const [ch, where] of characters(path.relative(repo, file), text))
        if (!covered(ch.codePointAt(0)!)) missing.push(`${ch} (U+${ch.codePointAt(0)!.toString(16)}) ${where}`);
    };
    for (const file of files(path.join(ui, 'src'), ['.ts', '.tsx'])) look(file, readFileSync(file, 'utf8'));
    for (const dir of ['core', 'app'])
      for (const file of files(path.join(repo, dir), ['.cpp', '.hpp'])) look(file, literals(readFileSync(file, 'utf8')));
    expect(missing).toEqual([]);
  });
});
