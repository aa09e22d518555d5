import { createLogger, defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import { fontFilesPlugin } from './vite/font_files.js'

// The style sheet names the font files by the paths they are served at; the
// fonts join the build on their own, so Vite need not say it left them be.
const logger = createLogger()
for (const level of ['warn', 'warnOnce']) {
  const write = logger[level]
  logger[level] = (message, options) => {
    if (/\/fonts\/.*didn't resolve at build time/.test(message)) return
    write(message, options)
  }
}

export default defineConfig({
  customLogger: logger,
  plugins: [vue(), fontFilesPlugin()],
  server: {
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The script module is also the script of the page's decoder workers,
    // where the polyfill's first line (a document's element) would stop it;
    // the web engine preloads modules itself, and the page is one module.
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.js'],
    setupFiles: ['./test_waits.js'],
    // ctest runs many test files side by side on small CI machines; a test
    // that starts a process of its own can wait seconds for a core.
    testTimeout: 60000,
    hookTimeout: 60000,
  },
})
