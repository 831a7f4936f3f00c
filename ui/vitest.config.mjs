import { defineConfig } from 'vitest/config';

export default defineConfig({
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  test: {
    include: ['test/**/*.test.{ts,tsx}'],
    environment: 'happy-dom',
    // A screen test renders a whole screen; on a busy machine that can take well over the
    // default five seconds.
    testTimeout: 30000,
  },
});
