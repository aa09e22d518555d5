// A stand-in for the image cache in the table's tests: holds are counted per
// holder as the real cache counts them, and each picture's load finishes only
// when the test says so. Its screens record what the table says of the
// picture it shows (cacheOnScreen), and its sharpens the spreads asked of a
// picture drawn at a size (cacheSharpen).

export function fakeCache({ now = () => 0, makeElement = () => ({ className: '', style: {} }) } = {}) {
  const records = new Map()
  const calls = []
  // {path, painted, hidden, played (once an animation has)}, one a
  // cacheOnScreen, in order.
  const screens = []
  // [path, spread], one a cacheSharpen, in order.
  const sharpens = []

  // atSize: a picture drawn at a size; animated: one that animates, its
  // frames taking `play` milliseconds once through.
  function finish(path, { natural = { x: 400, y: 300 }, error, native = false, atSize = false, animated = false, play = 80 } = {}) {
    const record = records.get(path)
    if (!record) throw new Error(`fake cache: nothing loading at ${path}`)
    record.loaded = now()
    record.native = native
    record.atSize = atSize
    record.animated = animated
    record.playMilliseconds = animated ? play : 0
    if (error) {
      record.error = error
    } else {
      record.element = makeElement(path)
      record.natural = natural
      record.rendered = now()
      record.pixelBytes = natural.x * natural.y * 4
      record.blobBytes = 1000
    }
    record.resolve(record)
    return record
  }

  const cache = {
    calls,
    records,
    screens,
    sharpens,
    finish,
    // Finishes every load still under way, each with the same outcome.
    finishAll(outcome) {
      for (const [path, record] of records) if (!record.loaded) finish(path, outcome)
    },
    holders(path) {
      return Object.fromEntries(records.get(path)?.references ?? [])
    },
    heldBy(holder) {
      return [...records.values()].filter((record) => record.references.has(holder)).map((record) => record.path)
    },
    cacheHold(path, holder, options = {}) {
      calls.push(['hold', path, holder, options])
      let record = records.get(path)
      if (!record) {
        let resolve
        const promise = new Promise((settle) => { resolve = settle })
        record = { path, references: new Map(), requested: now(), loaded: 0, rendered: 0, error: undefined, natural: undefined, element: undefined, promise, resolve, blobBytes: 0, pixelBytes: 0 }
        records.set(path, record)
      }
      record.references.set(holder, (record.references.get(holder) ?? 0) + 1)
      return record.promise
    },
    cacheRelease(path, holder) {
      calls.push(['release', path, holder])
      const record = records.get(path)
      if (!record) throw new Error(`released a path the cache does not have: ${holder} released ${path}`)
      const count = record.references.get(holder)
      if (!count) throw new Error(`released a path this holder never needed: ${holder} released ${path}`)
      if (count > 1) record.references.set(holder, count - 1)
      else record.references.delete(holder)
      if (record.references.size === 0) {
        records.delete(path)
        record.element?.remove?.()
      }
    },
    cacheOnScreen(path) {
      const record = records.get(path)
      if (!record) throw new Error(`put on the screen a path the cache does not have: ${path}`)
      const screen = { path, painted: 0, hidden: 0 }
      screens.push(screen)
      return {
        ready: record.promise.then(() => {}),
        painted: () => { screen.painted += 1 },
        playMilliseconds: () => (record.animated && screen.hidden === 0 ? record.playMilliseconds : undefined),
        played: () => { screen.played = (screen.played ?? 0) + 1 },
        hidden: () => { screen.hidden += 1 },
      }
    },
    cacheSharpen(path, spread) {
      sharpens.push([path, spread])
    },
    cacheTotals() {
      const all = [...records.values()]
      return {
        count: all.length,
        blobs: all.reduce((sum, record) => sum + record.blobBytes, 0),
        pixels: all.reduce((sum, record) => sum + record.pixelBytes, 0),
      }
    },
  }
  return cache
}
