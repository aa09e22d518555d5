// Every page test file starts with this. vi.waitFor and vi.waitUntil give up
// after 1 s of their own; ctest runs many test files side by side, and on a
// machine far busier than its cores a page's chain of frames, reads and
// renders can take seconds to reach what a test waits for. A wait still ends
// as soon as its condition holds, so only a failing one pays for the limit,
// which stays under the test's own (vite.config.js) so that it is the wait
// that reports what it last saw.
import { vi } from 'vitest'

const waitLimit = 30000

for (const name of ['waitFor', 'waitUntil']) {
  const wait = vi[name]
  vi[name] = (callback, options = {}) =>
    wait(callback, typeof options === 'number' ? options : { timeout: waitLimit, ...options })
}
