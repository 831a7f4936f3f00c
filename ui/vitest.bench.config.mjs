// The browser benchmark of first visits (bench/first_draw.run.ts), run on request only:
// `npm run --silent bench:first-draw` after the stand and make-world are built.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const here = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  resolve: { alias: { 'playwright-core': path.join(here, 'node_modules/playwright-core/index.mjs') } },
  server: { fs: { allow: [here, path.join(here, '../bench'), path.join(here, '../tests/e2e'), path.join(here, '../core/base')] } },
  test: {
    dir: path.join(here, '../bench'),
    include: ['first_draw.run.ts'],
    environment: 'node',
    testTimeout: 3_600_000,
    hookTimeout: 600_000,
  },
});
