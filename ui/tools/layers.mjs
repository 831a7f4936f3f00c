// The layer check of the interface's sources: every relative import under src/ (`import`,
// `import type`, `export … from`, a bare `import './x.css'`, a dynamic `import()`) must
// go to the importer's own folder or to a folder its row of the layer table allows, the
// table must not reach back to itself, and no files may import each other in a circle.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';

const BEGIN = '<!-- ui layers -->';
const END = '<!-- end of ui layers -->';

// The table between the markers: `| `folder` | `other`, `other` |` rows.
export function readTable(markdown) {
  const start = markdown.indexOf(BEGIN);
  const end = markdown.indexOf(END);
  if (start < 0 || end < start) throw new Error(`no table between "${BEGIN}" and "${END}"`);
  const table = new Map();
  for (const line of markdown.slice(start + BEGIN.length, end).split('\n')) {
    const cells = line.split('|').slice(1, -1).map((c) => c.trim());
    if (cells.length !== 2 || !cells[0].startsWith('`')) continue;
    const names = (cell) => [...cell.matchAll(/`([^`]+)`/g)].map((m) => m[1]);
    table.set(names(cells[0])[0], names(cells[1]));
  }
  return table;
}

// Comments blanked out, line breaks kept, so that offsets still give line numbers.
function withoutComments(text) {
  return text.replace(/\/\*[\s\S]*?\*\/|\/\/[^\n]*/g, (c) => c.replace(/[^\n]/g, ' '));
}

const IMPORT_PATTERNS = [
  // import x from, import type { x } from, import * as x from, export { x } from, export * from
  /(?:^|[;}\n])\s*(?:import|export)\s+(?:type\s+)?[\w$*{}\s,]*?\s*from\s*(['"])([^'"\n]+)\1/g,
  // import './side-effect.css'
  /(?:^|[;}\n])\s*import\s*(['"])([^'"\n]+)\1/g,
  // import('./lazy'), also inside a type: import('./x').Y
  /\bimport\s*\(\s*(['"])([^'"\n]+)\1\s*\)/g,
];

// The specifiers a source names, with their lines, in the order they stand.
export function importsOf(text) {
  const clean = withoutComments(text);
  const found = new Map();
  for (const pattern of IMPORT_PATTERNS) {
    for (const m of clean.matchAll(pattern)) {
      const at = m.index + m[0].lastIndexOf(m[1] + m[2]);
      const line = clean.slice(0, at).split('\n').length;
      found.set(`${at}`, { spec: m[2], line, at });
    }
  }
  return [...found.values()].sort((a, b) => a.at - b.at).map(({ spec, line }) => ({ spec, line }));
}

const EXTENSIONS = ['', '.ts', '.tsx', '/index.ts', '/index.tsx'];

function resolve(fromFile, spec) {
  const base = path.resolve(path.dirname(fromFile), spec);
  for (const ext of EXTENSIONS) {
    const file = base + ext;
    if (existsSync(file) && statSync(file).isFile()) return file;
  }
  return null;
}

function sourcesUnder(dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...sourcesUnder(full));
    else if (/\.(ts|tsx)$/.test(entry.name) && !entry.name.endsWith('.d.ts')) out.push(full);
  }
  return out.sort();
}

// A file's folder under src; a file at the top of src (main.tsx) is a row by its own name.
function moduleOf(src, file) {
  return path.relative(src, file).split(path.sep)[0];
}

// The table's own cycle, if any, as a list of folders.
function tableCycle(table) {
  const state = new Map();
  const trail = [];
  const visit = (name) => {
    state.set(name, 'open');
    trail.push(name);
    for (const next of table.get(name) ?? []) {
      if (state.get(next) === 'open') return [...trail.slice(trail.indexOf(next)), next];
      if (!state.has(next)) {
        const found = visit(next);
        if (found) return found;
      }
    }
    trail.pop();
    state.set(name, 'done');
    return null;
  };
  for (const name of table.keys()) {
    if (!state.has(name)) {
      const found = visit(name);
      if (found) return found;
    }
  }
  return null;
}

// Circles of files: each strongly connected set of more than one file, shown as a ring of
// imports with the line of each.
function fileCircles(edges) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const groups = [];
  const connect = (v) => {
    index.set(v, counter);
    low.set(v, counter++);
    stack.push(v);
    onStack.add(v);
    for (const e of edges.get(v) ?? []) {
      if (!index.has(e.to)) {
        connect(e.to);
        low.set(v, Math.min(low.get(v), low.get(e.to)));
      } else if (onStack.has(e.to)) low.set(v, Math.min(low.get(v), index.get(e.to)));
    }
    if (low.get(v) === index.get(v)) {
      const group = [];
      let w;
      do {
        w = stack.pop();
        onStack.delete(w);
        group.push(w);
      } while (w !== v);
      if (group.length > 1) groups.push(new Set(group));
    }
  };
  for (const v of edges.keys()) if (!index.has(v)) connect(v);
  return groups.map((group) => shortestRing(group, edges));
}

// The shortest ring of imports inside a group, the first file by name among equals.
function shortestRing(group, edges) {
  let best = null;
  for (const start of [...group].sort()) {
    const via = new Map([[start, null]]);
    const queue = [start];
    let closing = null;
    while (queue.length > 0 && !closing) {
      const at = queue.shift();
      for (const e of edges.get(at)) {
        if (!group.has(e.to)) continue;
        if (e.to === start) {
          closing = e;
          break;
        }
        if (!via.has(e.to)) {
          via.set(e.to, e);
          queue.push(e.to);
        }
      }
    }
    const ring = [closing];
    for (let e = via.get(closing.from); e; e = via.get(e.from)) ring.unshift(e);
    if (!best || ring.length < best.length) best = ring;
  }
  return best;
}

// Every fault of the tree under `src` against `table`, each a line naming file and line.
export function checkLayers(src, table) {
  const faults = [];
  const cycle = tableCycle(table);
  if (cycle) faults.push(`the table reaches back to itself: ${cycle.join(' → ')}`);
  const rel = (file) => path.relative(path.dirname(src), file);
  const edges = new Map();
  const folders = new Set();
  for (const file of sourcesUnder(src)) {
    const from = moduleOf(src, file);
    folders.add(from);
    const out = [];
    edges.set(file, out);
    for (const { spec, line } of importsOf(readFileSync(file, 'utf8'))) {
      if (!spec.startsWith('.')) continue;
      const target = resolve(file, spec);
      if (!target) {
        faults.push(`${rel(file)}:${line}: imports '${spec}', which is no file`);
        continue;
      }
      if (path.relative(src, target).startsWith('..')) {
        faults.push(`${rel(file)}:${line}: imports '${spec}' from outside src/`);
        continue;
      }
      const to = moduleOf(src, target);
      if (to !== from && !(table.get(from) ?? []).includes(to)) {
        faults.push(`${rel(file)}:${line}: ${from} may not import ${to} ('${spec}')`);
      }
      if (/\.(ts|tsx)$/.test(target)) out.push({ from: file, to: target, line });
    }
  }
  for (const folder of [...folders].sort()) {
    if (!table.has(folder)) faults.push(`${folder}: the folder has no row in the table`);
  }
  for (const ring of fileCircles(edges)) {
    faults.push(`circle: ${ring.map((e) => `${rel(e.from)}:${e.line}`).join(' → ')} → ${rel(ring[0].from)}`);
  }
  return faults;
}

// Run as a program: check ui/src against the README's table.
if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) {
  const here = path.dirname(new URL(import.meta.url).pathname);
  const readme = process.argv[2] ?? path.join(here, '../../README.md');
  const src = process.argv[3] ?? path.join(here, '../src');
  const faults = checkLayers(src, readTable(readFileSync(readme, 'utf8')));
  for (const f of faults) console.error(f);
  process.exit(faults.length === 0 ? 0 : 1);
}
