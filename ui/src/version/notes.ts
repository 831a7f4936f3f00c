// Release notes as the user sees them: service lines gone, sections of items, and the
// little inline markup the changelog uses.

// A host with a port, a build command, the test stand, or a release chore: of use to
// whoever builds the program, not to its user.
const hostWithPort = /(^|[^\w.-])[\w-]+(\.[\w-]+)+:\d{2,5}(?!\w)/;
const buildCommand = /\b(npm|esbuild|make)\s+(run|build|test|install)\b/;
const testStand = /(^|[^а-яё])стенд/iu;
const releaseChore = /^\s*-\s+выпуск\s/iu;

function isServiceLine(line: string): boolean {
  return hostWithPort.test(line) || buildCommand.test(line) || testStand.test(line) || releaseChore.test(line);
}

const topItem = /^- (.*)$/;
const subItem = /^\s{2,}- (.*)$/;
const scopeMarker = /^(\*\*)?[a-z][a-z-]*:(\*\*)?\s+/;
// A commit reference closing an item: seven or more lower-case hexadecimal digits.
const commitReference = /\s\([0-9a-f]{7,}\)$/;

function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export function cleanNotes(notes: string): string {
  const out: string[] = [];
  let dropping = false;
  for (const line of notes.split('\n')) {
    const top = topItem.exec(line);
    if (top) {
      dropping = isServiceLine(line);
      if (!dropping) out.push(`- ${capitalised(top[1]!.replace(scopeMarker, '').replace(commitReference, ''))}`);
    } else if (subItem.test(line)) {
      if (!dropping && !isServiceLine(line)) out.push(line.replace(commitReference, ''));
    } else {
      dropping = false;
      out.push(line);
    }
  }
  return out.join('\n');
}

export interface NoteItem {
  text: string;
  sub: string[];
}

export interface NoteSection {
  title: string | null;
  items: NoteItem[];
}

export function noteSections(notes: string): NoteSection[] {
  const sections: NoteSection[] = [];
  const last = (): NoteSection => {
    if (sections.length === 0) sections.push({ title: null, items: [] });
    return sections[sections.length - 1]!;
  };
  for (const line of notes.split('\n')) {
    const heading = /^#{2,4} (.*)$/.exec(line);
    const top = topItem.exec(line);
    const sub = subItem.exec(line);
    if (heading) {
      sections.push({ title: heading[1]!.trim(), items: [] });
    } else if (top) {
      last().items.push({ text: top[1]!, sub: [] });
    } else if (sub) {
      const items = last().items;
      items[items.length - 1]?.sub.push(sub[1]!);
    }
  }
  return sections.filter((s) => s.items.length > 0);
}

export type InlinePart = { kind: 'text' | 'bold' | 'code'; text: string };

// Bold spans and code spans; a closing commit reference is not shown.
export function inlineParts(text: string): InlinePart[] {
  const source = text.replace(commitReference, '');
  const parts: InlinePart[] = [];
  const markup = /\*\*([^*]+)\*\*|`([^`]+)`/g;
  let at = 0;
  for (let m = markup.exec(source); m; m = markup.exec(source)) {
    if (m.index > at) parts.push({ kind: 'text', text: source.slice(at, m.index) });
    parts.push(m[1] !== undefined ? { kind: 'bold', text: m[1] } : { kind: 'code', text: m[2]! });
    at = m.index + m[0].length;
  }
  if (at < source.length) parts.push({ kind: 'text', text: source.slice(at) });
  return parts;
}
