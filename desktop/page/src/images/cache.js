// The image cache: each picture loaded once however many parts of the page
// hold it, and freed when the last lets go. (Being built: these are the
// names the page uses.)

export function cacheHold(path, holder, options = {}) {
  return Promise.reject(new Error(`cache: not built yet, so ${holder} cannot hold ${path} (${JSON.stringify(options)})`))
}

export function cacheRelease(path, holder) {
  throw new Error(`released a path the cache does not have: ${holder} released ${path}`)
}

export function cacheTotals() {
  return { count: 0, blobs: 0, pixels: 0 }
}
