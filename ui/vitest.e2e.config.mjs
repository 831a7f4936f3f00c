// Browser tests of the built page (run `npm run build` first).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const here = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  // The tests live in tests/e2e/ of the repository and use this package's modules.
  resolve: {
    alias: {
      'playwright-core': path.join(here, 'node_modules/playwright-core/index.mjs'),
      '@axe-core/playwright': path.join(here, 'node_modules/@axe-core/playwright/dist/index.mjs'),
    },
  },
  // Beside this package, the tests read the program's version constant (test/programVersion.ts).
  server: { fs: { allow: [here, path.join(here, '../core/base')] } },
  test: {
    dir: path.join(here, '../tests/e2e'),
    include: ['**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    // Limits that only guard a hang: a loaded two-core machine runs a browser, the stand
    // and the page's commands many times slower than an idle one.
    testTimeout: 600_000,
    hookTimeout: 180_000,
    // A page on a busy machine can take many seconds to answer; a poll waits for it.
    expect: { poll: { timeout: 60_000 } },
  },
});
