import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const here = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  // Beside this package, the tests read the program's version constant (test/programVersion.ts).
  server: { fs: { allow: [here, path.join(here, '../core/base')] } },
  test: {
    include: ['test/**/*.test.{ts,tsx}'],
    environment: 'happy-dom',
    // A screen test renders a whole screen; on a busy machine that can take well over the
    // default five seconds.
    testTimeout: 30000,
  },
});
