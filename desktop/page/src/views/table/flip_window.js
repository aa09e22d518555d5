// The flip window: the pictures around the light table's current one, held
// decoded in the image cache under "DiamondTable", so that flipping to any of
// them costs no read and no decode. A map from path to the promise of its
// held record.

import { cacheHold, cacheRelease } from '../../images/cache.js'
import { settingsStore } from '../../lib/settings.js'

export const flipHolder = 'DiamondTable'

const held = new Map()
// The held paths whose records have come (decoded, or failed).
const ready = new Set()

// The window becomes the paths from index - flip.back to index + flip.forward
// that the list has; a path already held keeps its hold, a new one is held
// now, and those that left the window are released. `spread` is the width
// plus height, in device pixels, that the table shows its pictures at.
export function flipCacheWindow(paths, index, spread) {
  const first = Math.max(0, index - settingsStore.flip.back)
  const last = Math.min(paths.length - 1, index + settingsStore.flip.forward)
  const wanted = new Set(paths.slice(first, last + 1))
  for (const path of wanted) {
    if (held.has(path)) continue
    const promise = cacheHold(path, flipHolder, spread === undefined ? {} : { spread })
    // Whoever shows the picture waits on the promise; a hold nobody asks for
    // again must not count as an unhandled failure.
    promise.then(() => {
      if (held.get(path) === promise) ready.add(path)
    }, () => {})
    held.set(path, promise)
  }
  for (const path of [...held.keys()]) {
    if (!wanted.has(path)) {
      held.delete(path)
      ready.delete(path)
      cacheRelease(path, flipHolder)
    }
  }
}

// Whether a held path's record has come, so that showing it waits for nothing.
export const flipCacheReady = (path) => ready.has(path)

// The promise of a held path's record.
export function flipCacheGet(path) {
  if (!held.has(path)) throw new Error(`asked for an image outside the window, so flipCacheWindow was not called first: ${path}`)
  return held.get(path)
}

export function flipCacheClear() {
  const paths = [...held.keys()]
  held.clear()
  ready.clear()
  for (const path of paths) cacheRelease(path, flipHolder)
}

// The paths held now, in the order they were taken.
export function flipCachePaths() {
  return [...held.keys()]
}
