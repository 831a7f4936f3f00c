// Bundles the interface into dist/: index.html, one script, one style sheet and the font
// files, each asset named with a fingerprint of its content. The browser tests' own pages
// go into dist-test/, apart from what ships.
import * as esbuild from 'esbuild';
import { copyFile, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = path.join(here, 'dist');
const distTest = path.join(here, 'dist-test');

await rm(dist, { recursive: true, force: true });
await rm(distTest, { recursive: true, force: true });

const common = {
  absWorkingDir: here,
  bundle: true,
  format: 'esm',
  target: ['es2022', 'chrome110', 'safari16'],
  jsx: 'automatic',
  jsxImportSource: 'preact',
  loader: { '.woff2': 'file' },
  logLevel: 'warning',
};

const result = await esbuild.build({
  ...common,
  entryPoints: { index: 'src/main.tsx' },
  minify: true,
  outdir: dist,
  entryNames: 'assets/[name]-[hash]',
  assetNames: 'assets/[name]-[hash]',
  metafile: true,
});

const outputs = Object.keys(result.metafile.outputs).map((file) => path.relative(dist, path.resolve(here, file)));
const pick = (ext) => {
  const found = outputs.filter((f) => f.startsWith('assets/index-') && f.endsWith(ext));
  if (found.length !== 1) throw new Error(`expected one ${ext} bundle, got ${found.join(', ') || 'none'}`);
  return found[0];
};

// The Latin, Cyrillic and symbol faces are fetched with the script, not once the first
// layout finds text in them: otherwise the first figures are laid out and drawn twice.
const faces = outputs.filter((f) => /^assets\/inter-(latin|cyrillic|symbols)-wght-normal-[^/]*\.woff2$/.test(f));
if (faces.length !== 3) {
  throw new Error(`expected the Latin, Cyrillic and symbol font files, got ${faces.join(', ') || 'none'}`);
}
const fonts = faces
  .map((f) => `<link rel="preload" as="font" type="font/woff2" crossorigin href="./${f}" />\n    `)
  .join('');

const page = (await readFile(path.join(here, 'index.html'), 'utf8'))
  .replace('./assets/index.js', `./${pick('.js')}`)
  .replace('<link rel="stylesheet" crossorigin href="./assets/index.css" />',
    `${fonts}<link rel="stylesheet" crossorigin href="./${pick('.css')}" />`);
await writeFile(path.join(dist, 'index.html'), page);

console.log(`ui: ${outputs.length + 1} files in dist/`);

// Test pages: each entry under test/pages/ with its own page beside it.
const testPages = ['components', 'mapping'];
await esbuild.build({
  ...common,
  entryPoints: Object.fromEntries(testPages.map((p) => [p, `test/pages/${p}.tsx`])),
  outdir: distTest,
  entryNames: '[name]',
  assetNames: 'assets/[name]-[hash]',
});
for (const p of testPages) await copyFile(path.join(here, 'test/pages', `${p}.html`), path.join(distTest, `${p}.html`));
