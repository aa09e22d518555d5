// The host every part of the browsing shell takes: what the window gives the
// shell (its views, its clocks, its page), the shell's state, and the way a
// step fails without stopping the shell. Each part adds its operations to the
// host and reaches the others' through it when it runs, so a part can be
// tested with the others stood in for.

import { nextTick, reactive } from 'vue'
import { logFailure } from '../../lib/log.js'
import { nextFrame, platformName } from '../../lib/platform.js'

export const eventContext = 'shell: handling a window event'

const offers = (view, operation) => Boolean(view) && typeof view[operation] === 'function'

// Calls a view's operation when the view offers it.
export function call(view, operation, ...args) {
  return offers(view, operation) ? view[operation](...args) : undefined
}

// Waits for a promise to settle either way.
export const settled = (promise) => Promise.resolve(promise).then(() => undefined, () => undefined)

// `given` holds:
//   opened      the paths the window was opened with, in page form
//   view(name)  the operations the component showing `name` offers (for
//               "Table", the table on screen), or undefined
//   rendered()  a promise of the next render (Vue's nextTick)
//   frame()     a promise of the next animation frame
//   platform    the platform's name
//   now()       the page's own clock in milliseconds
//   page        the window object whose events the shell listens to
export function shellHost(given = {}) {
  const state = reactive({
    view: 'Table',
    table: 'Diamond',
    help: false,
    fullscreen: false,
    expanded: false,
    expandedPath: '',
    previewRectangle: undefined,
    curtain: false,
    viewBeforeInventory: 'Sheet',
  })
  const viewOf = (name) => given.view?.(name)

  // Runs one step; a failure is logged under the context and the caller goes on.
  async function attempt(context, work) {
    try {
      return await work()
    } catch (failure) {
      logFailure(context, failure)
      return undefined
    }
  }

  return {
    opened: given.opened ?? [],
    platform: given.platform ?? platformName(),
    rendered: given.rendered ?? nextTick,
    frame: given.frame ?? nextFrame,
    now: given.now ?? (() => globalThis.performance.now()),
    page: given.page ?? globalThis.window,
    state,
    viewOf,
    shown: () => viewOf(state.view),
    attempt,
    // Every action the shell starts from an event goes through here.
    act: (work) => attempt(eventContext, work),
    // What undoes the listeners and watchers, for the shell's stop.
    stops: [],
  }
}

// Adds a part's operations to the host; two parts offering one name would
// leave one of them silently unreachable.
export function addPart(shell, operations) {
  for (const name of Object.keys(operations)) {
    if (name in shell) throw new Error(`shell: two parts offer ${name}`)
  }
  return Object.assign(shell, operations)
}
