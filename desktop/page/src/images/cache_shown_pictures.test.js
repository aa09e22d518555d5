// @vitest-environment happy-dom
// Pictures as their holders show them: drawn by the core at the size they
// are shown and drawn again as the zoom asks for more (drawings, and raster
// pictures too large for the engine); and, for pictures the engine decodes,
// in the engine from their decode until the holder showing them has seen
// them painted, and for an animation while it is shown.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeEngine } from './testdata/fake_engine.js'
import { holdCalls, pictureCore } from './testdata/picture_core.js'

const state = vi.hoisted(() => ({ core: undefined, reports: [], loads: [] }))
vi.mock('../bridge.js', () => ({
  invoke: (name, args) => state.core.invoke(name, args),
  pagePictures: async (report) => {
    state.reports.push(report)
  },
  pageSuspects: async () => ({ refused: [], suspected: [] }),
}))
vi.mock('../lib/platform.js', async (importOriginal) => ({ ...(await importOriginal()), platformName: () => 'linux' }))
vi.mock('../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logLoad: (record, note) => state.loads.push([record.path, note]),
}))
// The GIF whose name says it animates plays its frames in half a second.
vi.mock('./animation.js', async (importOriginal) => ({
  ...(await importOriginal()),
  pictureAnimation: (bytes) => (new TextDecoder().decode(bytes).includes('-animated.gif"')
    ? { animates: true, playMilliseconds: 500 } : { animates: false, playMilliseconds: 0 }),
}))

const MB = 1024 * 1024
let cache
let engine
let handover
beforeEach(async () => {
  vi.resetModules()
  vi.restoreAllMocks()
  state.reports = []
  state.loads = []
  state.core = pictureCore({
    pictures: {
      '/p/icon.svg': { width: 24, height: 24 },
      '/p/map.svg': { width: 3000, height: 2000 },
      '/p/large.png': { width: 16384, height: 16384, png: true, size: 900_000 },
      '/p/photo.jpg': { width: 4000, height: 3000, size: 3 * MB },
      '/p/a.jpg': { width: 640, height: 480 },
      '/p/b-animated.gif': { width: 200, height: 200 },
      '/p/c-animated.gif': { width: 200, height: 200 },
      '/p/bad.jpg': { width: 640, height: 480, damaged: true },
    },
  })
  engine = fakeEngine()
  cache = await import('./cache.js')
  handover = (await import('./engine_handover.js')).engineHandover()
})

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))
const coreCalls = () => state.core.calls.filter((call) => call.name.startsWith('thumbnail_'))
const canvasSize = (record) => [record.element.width, record.element.height]
const handedPaths = () => state.reports.flatMap((report) => report.handed)
const inEngine = () => handover.load().inEngine
// The reports on a path, in order: 'handed' and 'drawn'. (A test before may
// leave a late report on a path of its own.)
const told = (path) => state.reports.flatMap(({ handed, drawn }) =>
  [...handed.filter((p) => p === path).map(() => 'handed'), ...drawn.filter((p) => p === path).map(() => 'drawn')])

describe('a drawing', () => {
  it('is drawn by the core at the size its holder shows it, never read nor handed to the engine', async () => {
    const record = await cache.cacheHold('/p/map.svg', 'DiamondTable', { spread: 1500 })
    expect(coreCalls()).toEqual([
      { name: 'thumbnail_render', path: '/p/map.svg', fit: 'DiamondFit', beam: 857, screenWidth: screen.width, screenHeight: screen.height, backingPerCss: 1, gamut: 'srgb' },
    ])
    expect(state.core.count('disk_read')).toBe(0)
    expect(record).toMatchObject({ native: true, atSize: true, natural: { x: 3000, y: 2000 }, error: undefined })
    expect(record.element.tagName).toBe('CANVAS')
    expect(canvasSize(record)).toEqual([900, 600])
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: 0, pixels: 900 * 600 * 4 })
    expect(state.loads).toEqual([['/p/map.svg', 'native']])
    await settle()
    expect(handedPaths()).toEqual([])
  })

  it('is drawn again, sharper, when the zoom asks for more pixels, and swapped in where the old canvas stands', async () => {
    const record = await cache.cacheHold('/p/icon.svg', 'DiamondTable', { spread: 1500 })
    // The core's first drawing stops at the drawing's own size.
    expect(canvasSize(record)).toEqual([24, 24])
    const card = document.createElement('div')
    const old = record.element
    old.className = 'myImage'
    old.style.display = 'block'
    card.append(old)

    cache.cacheSharpen('/p/icon.svg', 1500)
    await vi.waitFor(() => expect(record.element).not.toBe(old))
    expect(coreCalls().at(-1)).toEqual({ name: 'thumbnail_natural', path: '/p/icon.svg', gamut: 'srgb', scale: 31.25 })
    expect(canvasSize(record)).toEqual([750, 750])
    expect([...card.children]).toEqual([record.element])
    expect([record.element.className, record.element.style.display]).toEqual(['myImage', 'block'])
    expect([old.width, old.height]).toEqual([0, 0])
    expect(cache.cacheTotals().pixels).toBe(750 * 750 * 4)
    expect(record.natural).toEqual({ x: 24, y: 24 })
    expect(state.loads.at(-1)).toEqual(['/p/icon.svg', 'drawn again at 750x750'])
  })

  it('is never drawn again for fewer pixels, nor for the pixels it has', async () => {
    await cache.cacheHold('/p/map.svg', 'DiamondTable', { spread: 1500 })
    for (const spread of [1500, 1502, 1000, 20]) cache.cacheSharpen('/p/map.svg', spread)
    await settle()
    expect(coreCalls()).toHaveLength(1)
  })

  it('draws only the latest of the zooms asked while a redraw runs', async () => {
    const record = await cache.cacheHold('/p/map.svg', 'DiamondTable', { spread: 1500 })
    const draws = holdCalls(state.core, 'thumbnail_natural')
    cache.cacheSharpen('/p/map.svg', 2000)
    await vi.waitFor(() => expect(draws).toHaveLength(1))
    cache.cacheSharpen('/p/map.svg', 3000)
    cache.cacheSharpen('/p/map.svg', 4500)
    cache.cacheSharpen('/p/map.svg', 4000)
    await settle()
    expect(draws).toHaveLength(1)
    // The shown canvas stays until the new one is ready.
    expect(canvasSize(record)).toEqual([900, 600])
    draws[0].open()
    await vi.waitFor(() => expect(draws).toHaveLength(2))
    expect(canvasSize(record)).toEqual([1200, 800])
    expect(draws.map(({ args }) => args.scale)).toEqual([0.4, 0.8])
    draws[1].open()
    await vi.waitFor(() => expect(canvasSize(record)).toEqual([2400, 1600]))
    await settle()
    expect(draws).toHaveLength(2)
  })

  it('keeps its picture when the core refuses to draw it sharper, and asks no more at that size or above', async () => {
    const why = 'thumbnail: /p/map.svg: needed more than 1024 MB to draw'
    state.core.pictures['/p/map.svg'].failure = (args) => (args.scale > 1 ? why : undefined)
    const record = await cache.cacheHold('/p/map.svg', 'DiamondTable', { spread: 1500 })
    const shown = record.element
    cache.cacheSharpen('/p/map.svg', 6000)
    await vi.waitFor(() => expect(state.loads.at(-1)).toEqual(['/p/map.svg', `not drawn sharper: ${why}`]))
    expect([record.element, record.error, canvasSize(record)]).toEqual([shown, undefined, [900, 600]])
    cache.cacheSharpen('/p/map.svg', 6000)
    cache.cacheSharpen('/p/map.svg', 9000)
    await settle()
    expect(coreCalls()).toHaveLength(2)
    // Below the refused size it is still drawn sharper.
    cache.cacheSharpen('/p/map.svg', 4000)
    await vi.waitFor(() => expect(canvasSize(record)).toEqual([2400, 1600]))
  })

  it('fails with the core\'s reason when the core cannot draw it at all', async () => {
    const why = 'thumbnail: /p/map.svg: took longer than 5 s to draw'
    state.core.pictures['/p/map.svg'].failure = why
    const record = await cache.cacheHold('/p/map.svg', 'DiamondTable', { spread: 1500 })
    expect([record.error, record.element, cache.cacheTotals().pixels]).toEqual([why, undefined, 0])
    cache.cacheSharpen('/p/map.svg', 3000)
    await settle()
    expect(coreCalls()).toHaveLength(1)
  })

  it('empties a sharper canvas that comes after its picture was let go', async () => {
    await cache.cacheHold('/p/map.svg', 'DiamondTable', { spread: 1500 })
    const draws = holdCalls(state.core, 'thumbnail_natural')
    cache.cacheSharpen('/p/map.svg', 3000)
    await vi.waitFor(() => expect(draws).toHaveLength(1))
    cache.cacheRelease('/p/map.svg', 'DiamondTable')
    draws[0].open()
    await settle()
    await settle()
    expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 })
    const late = engine.contexts.at(-1).canvas
    expect([late.width, late.height]).toEqual([0, 0])
  })
})

describe('a raster picture too large for the engine', () => {
  it('is read, then drawn by the core at the size shown and never handed to the engine', async () => {
    const record = await cache.cacheHold('/p/large.png', 'DiamondTable', { spread: 2000 })
    expect(record.error).toBe(undefined)
    expect(record).toMatchObject({ native: false, atSize: true, natural: { x: 16384, y: 16384 }, blobBytes: 900_000 })
    expect(coreCalls()).toEqual([
      { name: 'thumbnail_render', path: '/p/large.png', fit: 'DiamondFit', beam: 1143, screenWidth: screen.width, screenHeight: screen.height, backingPerCss: 1, gamut: 'srgb' },
    ])
    expect(canvasSize(record)).toEqual([1000, 1000])
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: 900_000, pixels: 1000 * 1000 * 4 })
    expect(engine.draws.filter((draw) => draw.source?.tagName === 'IMG')).toEqual([])
    await settle()
    expect(handedPaths()).toEqual([])
    expect(state.loads).toEqual([['/p/large.png', 'drawn by the core at the size shown']])
  })

  it('is drawn again as the zoom asks, up to its own size and never past the page\'s limit', async () => {
    const record = await cache.cacheHold('/p/large.png', 'DiamondTable', { spread: 2000 })
    cache.cacheSharpen('/p/large.png', 6000)
    await vi.waitFor(() => expect(canvasSize(record)).toEqual([3000, 3000]))
    cache.cacheSharpen('/p/large.png', 40000)
    await vi.waitFor(() => expect(canvasSize(record)).toEqual([8192, 8192]))
    cache.cacheSharpen('/p/large.png', 80000)
    await settle()
    expect(coreCalls().map((call) => call.beam)).toEqual([1143, 3429, 9362])
  })

  it('leaves a photograph the engine decodes whole to the engine', async () => {
    const record = await cache.cacheHold('/p/photo.jpg', 'DiamondTable', { spread: 2000 })
    expect([record.atSize, record.element.tagName]).toEqual([false, 'IMG'])
    cache.cacheSharpen('/p/photo.jpg', 20000)
    await settle()
    expect(coreCalls()).toEqual([])
  })
})

describe('a picture on the screen', () => {
  // Holds the picture for the table and puts it on the screen: answers the
  // screen's handle once the engine may paint it.
  async function shownForTheTable(path) {
    const holding = cache.cacheHold(path, 'DiamondTable')
    const screen = cache.cacheOnScreen(path)
    await holding
    await screen.ready
    return screen
  }

  it('shown while it decodes stays in the engine, on one hand-over, until it has been painted', async () => {
    const screen = await shownForTheTable('/p/a.jpg')
    expect(inEngine()).toBe(1)
    screen.painted()
    expect(inEngine()).toBe(0)
    await vi.waitFor(() => expect(told('/p/a.jpg')).toEqual(['handed', 'drawn']))
  })

  it('shown after its decode is handed over again for its paint, before it may be painted', async () => {
    await cache.cacheHold('/p/a.jpg', 'DiamondTable')
    expect(inEngine()).toBe(0) // decoded and not shown: nothing of it runs in the engine
    const screen = cache.cacheOnScreen('/p/a.jpg')
    await screen.ready
    expect(inEngine()).toBe(1)
    expect(told('/p/a.jpg').filter((what) => what === 'handed')).toEqual(['handed', 'handed'])
    screen.hidden()
    expect(inEngine()).toBe(0)
  })

  it('stays in the engine while two holders show it, until both have seen it painted', async () => {
    const holding = cache.cacheHold('/p/a.jpg', 'DiamondTable')
    const first = cache.cacheOnScreen('/p/a.jpg')
    const second = cache.cacheOnScreen('/p/a.jpg')
    await holding
    await Promise.all([first.ready, second.ready])
    first.painted()
    expect(inEngine()).toBe(1)
    second.painted()
    expect(inEngine()).toBe(0)
  })

  it('that animates stays in the engine for as long as it is shown', async () => {
    const screen = await shownForTheTable('/p/b-animated.gif')
    screen.painted()
    await settle()
    expect(inEngine()).toBe(1)
    expect(screen.playMilliseconds()).toBe(500)
    screen.hidden()
    expect(inEngine()).toBe(0)
    expect(screen.playMilliseconds()).toBe(undefined)
  })

  it('that animates is settled once its frames have played through: named by an ending, keeping no suspect waiting', async () => {
    const screen = await shownForTheTable('/p/c-animated.gif')
    screen.painted()
    screen.played()
    expect(inEngine()).toBe(0)
    // Handed for its decode, which lasts while it is shown; then handed again and drawn in one report.
    await vi.waitFor(() => expect(told('/p/c-animated.gif')).toEqual(['handed', 'handed', 'drawn']))
    screen.played() // once is enough
    screen.hidden()
    await vi.waitFor(() => expect(told('/p/c-animated.gif')).toEqual(['handed', 'handed', 'drawn', 'drawn']))
    expect(inEngine()).toBe(0)
  })

  it('that is still, or no longer shown, is never settled', async () => {
    const still = cache.cacheOnScreen((await cache.cacheHold('/p/a.jpg', 'DiamondTable')).path)
    await still.ready
    expect(still.playMilliseconds()).toBe(undefined)
    still.played()
    expect(inEngine()).toBe(1)
    still.painted()
    expect(inEngine()).toBe(0)
    const gone = cache.cacheOnScreen((await cache.cacheHold('/p/b-animated.gif', 'DiamondTable')).path)
    await gone.ready
    gone.hidden()
    const again = cache.cacheOnScreen('/p/b-animated.gif')
    await again.ready
    gone.played() // the first showing ended before its frames played through
    expect(inEngine()).toBe(1)
  })

  it('leaves the engine when its last holder lets it go, shown or not', async () => {
    const screen = await shownForTheTable('/p/b-animated.gif')
    cache.cacheRelease('/p/b-animated.gif', 'DiamondTable')
    expect(inEngine()).toBe(0)
    screen.hidden() // after the release: nothing more to give back
    expect(inEngine()).toBe(0)
  })

  it('that failed to decode, or that the page holds as a canvas, is never held in the engine for the screen', async () => {
    const bad = cache.cacheOnScreen((await cache.cacheHold('/p/bad.jpg', 'DiamondTable')).path)
    await bad.ready
    expect(inEngine()).toBe(0)
    state.core.pictures['/p/c.png'] = { width: 2, height: 2, blank: true }
    const drawnByCore = await cache.cacheHold('/p/c.png', 'DiamondTable')
    expect(drawnByCore.element.tagName).toBe('CANVAS')
    const screen = cache.cacheOnScreen('/p/c.png')
    await screen.ready
    expect(inEngine()).toBe(0)
  })

  it('must be one the cache holds', () => {
    expect(() => cache.cacheOnScreen('/p/a.jpg')).toThrow('put on the screen a path the cache does not have: /p/a.jpg')
  })
})
