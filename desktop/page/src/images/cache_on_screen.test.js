// @vitest-environment happy-dom
// How long a picture the engine decodes counts as in the engine: from its
// decode until the holder showing it has seen it painted, and for an
// animation while it is shown.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeEngine } from './testdata/fake_engine.js'
import { pictureCore } from './testdata/picture_core.js'

const state = vi.hoisted(() => ({ core: undefined, reports: [] }))
vi.mock('../bridge.js', () => ({
  invoke: (name, args) => state.core.invoke(name, args),
  pagePictures: async (report) => {
    state.reports.push(report)
  },
  pageSuspects: async () => ({ refused: [], suspected: [] }),
}))
vi.mock('../lib/platform.js', async (importOriginal) => ({ ...(await importOriginal()), platformName: () => 'linux' }))
vi.mock('../lib/log.js', async (importOriginal) => ({ ...(await importOriginal()), logLoad: () => {} }))
// The GIF whose name says it animates holds two images.
vi.mock('./animation.js', () => ({ animates: (bytes) => new TextDecoder().decode(bytes).includes('-animated.gif"') }))

let cache
let handover
beforeEach(async () => {
  vi.resetModules()
  vi.restoreAllMocks()
  state.reports = []
  state.core = pictureCore({
    pictures: {
      '/p/a.jpg': { width: 640, height: 480 },
      '/p/b-animated.gif': { width: 200, height: 200 },
      '/p/bad.jpg': { width: 640, height: 480, damaged: true },
    },
  })
  fakeEngine()
  cache = await import('./cache.js')
  handover = (await import('./engine_handover.js')).engineHandover()
})

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))
const inEngine = () => handover.load().inEngine
// Every report's paths, in order: ['handed', path] and ['drawn', path].
const told = () => state.reports.flatMap(({ handed, drawn }) => [...handed.map((p) => ['handed', p]), ...drawn.map((p) => ['drawn', p])])

describe('a picture on the screen', () => {
  it('shown while it decodes stays in the engine, on one hand-over, until it has been painted', async () => {
    const holding = cache.cacheHold('/p/a.jpg', 'DiamondTable')
    const screen = cache.cacheOnScreen('/p/a.jpg')
    await holding
    await screen.ready
    expect(inEngine()).toBe(1)
    screen.painted()
    expect(inEngine()).toBe(0)
    await vi.waitFor(() => expect(told()).toEqual([['handed', '/p/a.jpg'], ['drawn', '/p/a.jpg']]))
  })

  it('shown after its decode is handed over again for its paint, before it may be painted', async () => {
    await cache.cacheHold('/p/a.jpg', 'DiamondTable')
    expect(inEngine()).toBe(0) // decoded and not shown: nothing of it runs in the engine
    const screen = cache.cacheOnScreen('/p/a.jpg')
    await screen.ready
    expect(inEngine()).toBe(1)
    expect(told().filter(([what]) => what === 'handed')).toEqual([['handed', '/p/a.jpg'], ['handed', '/p/a.jpg']])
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
    const holding = cache.cacheHold('/p/b-animated.gif', 'DiamondTable')
    const screen = cache.cacheOnScreen('/p/b-animated.gif')
    await holding
    await screen.ready
    screen.painted()
    await settle()
    expect(inEngine()).toBe(1)
    screen.hidden()
    expect(inEngine()).toBe(0)
  })

  it('leaves the engine when its last holder lets it go, shown or not', async () => {
    const holding = cache.cacheHold('/p/b-animated.gif', 'DiamondTable')
    const screen = cache.cacheOnScreen('/p/b-animated.gif')
    await holding
    await screen.ready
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
