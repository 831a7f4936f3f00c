// The interface's layer check: the real tree against the README's table, escapes planted
// into a copy of it, and the reading of imports on small made-up trees.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { checkLayers, importsOf, readTable } from './layers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const realSrc = path.join(here, '../src');
const realTable = readTable(readFileSync(path.join(here, '../../README.md'), 'utf8'));

function tempDir(t) {
  const dir = mkdtempSync(path.join(tmpdir(), 'ui-layers-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test('the real tree keeps its layers', () => {
  assert.deepEqual(checkLayers(realSrc, realTable), []);
});

// Each case appends lines to files of a copy of the real tree; every fault it names must be
// reported, with the file and the line of the planted import.
const planted = [
  {
    name: 'a back import from a shared component up to the frame',
    plant: { 'components/Button.tsx': ["import { pages } from '../frame/pages';"] },
    faults: ["src/components/Button.tsx:@1: components may not import frame ('../frame/pages')"],
  },
  {
    name: 'an import type from the navigation types up to the page table',
    plant: { 'navigation/navigation.tsx': ["import type { PageTable } from '../frame/pages';"] },
    faults: ["src/navigation/navigation.tsx:@1: navigation may not import frame ('../frame/pages')"],
  },
  {
    name: 'a re-export that reaches up',
    plant: { 'format/index.ts': ["export { api } from '../client/api';"] },
    faults: ["src/format/index.ts:@1: format may not import client ('../client/api')"],
  },
  {
    name: 'a style sheet of a higher folder',
    plant: { 'card/CategoryChoice.tsx': ["import '../feed/feed.css';"] },
    faults: ["src/card/CategoryChoice.tsx:@1: card may not import feed ('../feed/feed.css')"],
  },
  {
    name: 'a dynamic import and an import inside a type',
    plant: {
      'client/early.ts': [
        "export const lazyFigures = () => import('../overview/figures');",
        "export type Props = import('../frame/pages').PageTable;",
      ],
    },
    faults: [
      "src/client/early.ts:@1: client may not import overview ('../overview/figures')",
      "src/client/early.ts:@2: client may not import frame ('../frame/pages')",
    ],
  },
  {
    name: 'an import spread over several lines',
    plant: { 'tax/taxText.ts': ['import {', '  pages,', "} from '../frame/pages';"] },
    faults: ["src/tax/taxText.ts:@3: tax may not import frame ('../frame/pages')"],
  },
  {
    name: 'a circle of two files in one folder',
    plant: { 'format/days.ts': ["import './money';"], 'format/money.ts': ["import type { Day } from './days';"] },
    faults: ['circle: src/format/days.ts:@1 → src/format/money.ts:@1 → src/format/days.ts'],
  },
  {
    name: 'a circle between two folders',
    plant: { 'bank/replies.ts': ["import type { ReplyRow } from '../statements/ReplyRow';"] },
    faults: [
      "src/bank/replies.ts:@1: bank may not import statements ('../statements/ReplyRow')",
      // ReplyRow's own import of the replies closes it.
      'circle: src/bank/replies.ts:@1 → src/statements/ReplyRow.tsx:5 → src/bank/replies.ts',
    ],
  },
];

for (const c of planted) {
  test(`planted: ${c.name}`, (t) => {
    const src = path.join(tempDir(t), 'src');
    cpSync(realSrc, src, { recursive: true });
    // @n in an expected fault stands for the line of the n-th planted line of that file.
    const lines = {};
    for (const [file, added] of Object.entries(c.plant)) {
      const full = path.join(src, file);
      const before = readFileSync(full, 'utf8').replace(/\n$/, '').split('\n');
      writeFileSync(full, [...before, ...added, ''].join('\n'));
      lines[file] = before.length;
    }
    const at = (fault) => fault.replace(/src\/([^:]+):@(\d+)/g, (_, file, n) => `src/${file}:${lines[file] + Number(n)}`);
    const faults = checkLayers(src, realTable);
    const expected = c.faults.map(at);
    for (const e of expected) assert.ok(faults.includes(e), `${e}\nnot in\n${faults.join('\n')}`);
    // An import that reaches up may also close a circle through the real tree: such a
    // circle must run through a planted line.
    const plantedAt = Object.entries(lines).flatMap(([file, n]) =>
      c.plant[file].map((_, k) => `src/${file}:${n + k + 1} `));
    for (const f of faults.filter((f) => !expected.includes(f))) {
      assert.ok(f.startsWith('circle: ') && plantedAt.some((p) => f.includes(p)), `unexpected: ${f}`);
    }
  });
}

// A made-up tree under a temp folder: { 'low/a.ts': text, … }.
function tree(t, files) {
  const src = path.join(tempDir(t), 'src');
  for (const [file, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(src, file)), { recursive: true });
    writeFileSync(path.join(src, file), text);
  }
  return src;
}

const table = new Map([['low', []], ['high', ['low']]]);

const madeUp = [
  ['an allowed import and a package import pass', { 'low/a.ts': "import { h } from 'preact';\nexport const a = 1;\n", 'high/b.ts': "import { a } from '../low/a';\n" }, table, []],
  ['an import in a comment is not one', { 'low/a.ts': "// import { b } from '../high/b';\n/* import '../high/b'; */\n", 'high/b.ts': '' }, table, []],
  ['an import of no file', { 'low/a.ts': "\nimport { x } from './gone';\n" }, table, ["src/low/a.ts:2: imports './gone', which is no file"]],
  ['a folder without a row', { 'side/a.ts': 'export const a = 1;\n' }, table, ['side: the folder has no row in the table']],
  ['a table that reaches back to itself', { 'low/a.ts': '' }, new Map([['low', ['high']], ['high', ['low']]]),
    ['the table reaches back to itself: low → high → low']],
  ['an index of a folder and a .tsx file resolve', { 'low/index.ts': "export * from './v';\n", 'low/v.tsx': "import { b } from '../high';\n", 'high/index.ts': '' },
    table, ["src/low/v.tsx:1: low may not import high ('../high')"]],
];

for (const [name, files, t, faults] of madeUp) {
  test(`made up: ${name}`, (ctx) => {
    assert.deepEqual(checkLayers(tree(ctx, files), t), faults);
  });
}

test('imports are read in order with their lines', () => {
  const text = [
    "import type { A } from './a';",
    "import './b.css';",
    "export * from './c';",
    "export { d as e, type F } from './d';",
    'const g = await import("./g");',
    "import * as h from './h'; import i from './i';",
  ].join('\n');
  assert.deepEqual(importsOf(text), [
    { spec: './a', line: 1 }, { spec: './b.css', line: 2 }, { spec: './c', line: 3 }, { spec: './d', line: 4 },
    { spec: './g', line: 5 }, { spec: './h', line: 6 }, { spec: './i', line: 6 },
  ]);
});
