// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeEngine } from './testdata/fake_engine.js'
import { holdCalls, pictureCore } from './testdata/picture_core.js'

const state = vi.hoisted(() => ({ core: undefined, platform: 'linux', loads: [] }))
vi.mock('../bridge.js', () => ({
  invoke: (name, args) => state.core.invoke(name, args),
  pagePictures: async () => null,
  pageSuspects: async () => ({ refused: [], suspected: [] }),
}))
vi.mock('../lib/platform.js', async (importOriginal) => ({ ...(await importOriginal()), platformName: () => state.platform }))
// A WebP whose name says orientation 6 says it in its EXIF chunk.
vi.mock('./picture_header.js', async (importOriginal) => ({
  ...(await importOriginal()),
  webpOrientation: (bytes) => (new TextDecoder().decode(bytes).includes('-o6.webp"') ? 6 : 1),
}))
// The engine's decodes are waited for a moment only.
vi.mock('./engine_decode.js', async (importOriginal) => {
  const original = await importOriginal()
  return { ...original, decodedWithin: (image) => original.decodedWithin(image, 200) }
})
vi.mock('../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logLoad: (record, note) => state.loads.push([record.path, note, record.error ? String(record.error.message ?? record.error) : undefined]),
}))

let cache
let engine
beforeEach(async () => {
  vi.resetModules()
  vi.restoreAllMocks()
  state.platform = 'linux'
  state.loads = []
  state.core = pictureCore({
    pictures: {
      '/p/a.jpg': { width: 640, height: 480, size: 3000 },
      '/p/b.png': { width: 400, height: 300, size: 2000 },
      '/p/bad.jpg': { width: 640, height: 480, damaged: true },
      '/p/c.tif': { width: 800, height: 600 },
      '/p/turned-o6.webp': { width: 400, height: 300, size: 2500 },
    },
  })
  engine = fakeEngine()
  cache = await import('./cache.js')
})

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))
const empty = { count: 0, blobs: 0, pixels: 0 }

describe('holding and releasing', () => {
  it('loads a picture once for all its holders and frees it with the last release', async () => {
    const bytes = cache.cacheHold('/p/a.jpg', 'TestFlow', { decode: false })
    const decoded = cache.cacheHold('/p/a.jpg', 'DiamondTable')
    const record = await decoded
    expect(await bytes).toBe(record)
    expect(state.core.count('disk_read')).toBe(1)
    expect(record).toMatchObject({ path: '/p/a.jpg', native: false, blobBytes: 3000, natural: { x: 640, y: 480 }, pixelBytes: 640 * 480 * 4 })
    expect(record.blob.type).toBe('image/jpeg')
    expect(record.element.tagName).toBe('IMG')
    expect(record.element.getAttribute('src')).toBe(record.url)
    expect(record.loaded).toBeGreaterThan(0)
    expect(record.rendered).toBeGreaterThanOrEqual(record.loaded)
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: 3000, pixels: 640 * 480 * 4 })
    expect(state.loads).toEqual([['/p/a.jpg', undefined, undefined]]) // the decode was asked before the read ended

    const element = record.element
    cache.cacheRelease('/p/a.jpg', 'TestFlow')
    expect(cache.cacheTotals().count).toBe(1)
    cache.cacheRelease('/p/a.jpg', 'DiamondTable')
    expect(cache.cacheTotals()).toEqual(empty)
    expect(engine.live()).toEqual([])
    expect(element.hasAttribute('src')).toBe(false)
    expect([record.element, record.url, record.blob, record.blobBytes, record.pixelBytes]).toEqual([undefined, '', undefined, 0, 0])
  })

  it('counts a holder\'s references and logs a decode asked after the read as decoded later', async () => {
    await cache.cacheHold('/p/b.png', 'Shell', { decode: false })
    expect(state.loads).toEqual([['/p/b.png', 'bytes only', undefined]])
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: 2000, pixels: 0 })
    await cache.cacheHold('/p/b.png', 'Shell')
    expect(state.loads.at(-1)).toEqual(['/p/b.png', 'decoded later', undefined])
    cache.cacheRelease('/p/b.png', 'Shell')
    expect(cache.cacheTotals().count).toBe(1)
    cache.cacheRelease('/p/b.png', 'Shell')
    expect(cache.cacheTotals()).toEqual(empty)
    expect(state.core.count('disk_read')).toBe(1)
  })

  it.each([
    ['a path the cache does not have', () => cache.cacheRelease('/p/a.jpg', 'TestFlow'),
      'released a path the cache does not have: TestFlow released /p/a.jpg'],
    ['a path this holder never took', () => {
      cache.cacheHold('/p/a.jpg', 'TestFlow')
      cache.cacheRelease('/p/a.jpg', 'PreviewTable')
    }, 'released a path this holder never needed: PreviewTable released /p/a.jpg'],
    ['once more than it held', () => {
      cache.cacheHold('/p/a.jpg', 'TestFlow')
      cache.cacheHold('/p/a.jpg', 'Shell')
      cache.cacheRelease('/p/a.jpg', 'TestFlow')
      cache.cacheRelease('/p/a.jpg', 'TestFlow')
    }, 'released a path this holder never needed: TestFlow released /p/a.jpg'],
  ])('refuses to release %s', (_, release, message) => {
    expect(release).toThrow(message)
  })
})

describe('freeing while loading', () => {
  it('frees what a read makes after its record was let go, and never touches the record held since', async () => {
    const reads = holdCalls(state.core, 'disk_read')
    const first = cache.cacheHold('/p/a.jpg', 'TestFlow')
    await settle()
    cache.cacheRelease('/p/a.jpg', 'TestFlow')
    expect(cache.cacheTotals()).toEqual(empty)
    const second = cache.cacheHold('/p/a.jpg', 'DiamondTable')
    await settle()
    expect(reads).toHaveLength(2)

    reads[0].open() // the first read ends after its record left the cache
    const old = await first
    expect(state.loads).toEqual([['/p/a.jpg', 'released while loading', undefined]])
    expect([old.url, old.blobBytes]).toEqual(['', 0])
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: 0, pixels: 0 })
    expect(engine.live()).toEqual([])

    reads[1].open()
    const record = await second
    expect(record).not.toBe(old)
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: 3000, pixels: 640 * 480 * 4 })
    cache.cacheRelease('/p/a.jpg', 'DiamondTable')
    expect(cache.cacheTotals()).toEqual(empty)
    expect(engine.live()).toEqual([])
  })

  it('frees a picture decoded after its last holder let go', async () => {
    let finishDecode
    engine.decodeHold = () => new Promise((resolve) => { finishDecode = resolve })
    const held = cache.cacheHold('/p/b.png', 'PreviewTable')
    await vi.waitFor(() => expect(finishDecode).toBeTypeOf('function'))
    cache.cacheRelease('/p/b.png', 'PreviewTable')
    finishDecode()
    const record = await held
    expect(state.loads).toEqual([['/p/b.png', 'released while loading', undefined]])
    expect([record.element, record.pixelBytes]).toEqual([undefined, 0])
    expect(cache.cacheTotals()).toEqual(empty)
  })
})

describe('failures', () => {
  it.each([
    ['/p/missing.jpg', 'No such file or directory (os error 2)', 0],
    ['/p/bad.jpg', 'EncodingError: the source image cannot be decoded', 1000],
  ])('keeps the failure of %s in the record', async (path, error, blobs) => {
    const record = await cache.cacheHold(path, 'DiamondTable')
    expect(String(record.error?.message ?? record.error)).toBe(error)
    expect([record.element, record.natural]).toEqual([undefined, undefined])
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs, pixels: 0 })
    cache.cacheRelease(path, 'DiamondTable')
    expect(cache.cacheTotals()).toEqual(empty)
  })

  // The engine read it and knows its size, but never settles its decode.
  it('shows a picture whose decode the engine never settles, once the bound has passed', async () => {
    state.core = pictureCore({ pictures: { '/p/stuck.gif': { width: 96, height: 72, undecoded: true } } })
    const record = await cache.cacheHold('/p/stuck.gif', 'DiamondTable')
    expect(record.error).toBeUndefined()
    expect(record).toMatchObject({ natural: { x: 96, y: 72 }, pixelBytes: 96 * 72 * 4 })
    expect(record.element.getAttribute('src')).toBe(record.url)
  })

  it('logs a read that failed as its error', async () => {
    await cache.cacheHold('/p/missing.jpg', 'TestFlow', { decode: false })
    expect(state.loads).toEqual([['/p/missing.jpg', 'bytes only', 'No such file or directory (os error 2)']])
  })
})

describe('reads through the governor', () => {
  it('reads at most four files at once', async () => {
    const reads = holdCalls(state.core, 'disk_read')
    const paths = Array.from({ length: 10 }, (_, i) => `/p/a${i}.jpg`)
    const held = paths.map((path) => cache.cacheHold(path, 'TestFlow', { decode: false }))
    await settle()
    expect(reads).toHaveLength(4)
    while (reads.length > 0) {
      reads.shift().open()
      await settle()
      expect(state.core.running.disk_read).toBeLessThanOrEqual(4)
    }
    await Promise.all(held)
    expect(state.core.most.disk_read).toBe(4)
    expect(state.core.count('disk_read')).toBe(10)
  })
})

describe('native pictures', () => {
  beforeEach(() => {
    state.platform = 'windows'
  })

  it('has the core decode a type only the platform decoder draws, into a canvas', async () => {
    const record = await cache.cacheHold('/p/c.tif', 'DiamondTable')
    expect(record.native).toBe(true)
    expect(state.core.calls.filter((c) => c.name !== 'disk_readdir')).toEqual([{ name: 'thumbnail_natural', path: '/p/c.tif', gamut: 'srgb' }])
    expect(record.element.tagName).toBe('CANVAS')
    expect([record.element.width, record.element.height]).toEqual([800, 600])
    expect(record).toMatchObject({ natural: { x: 800, y: 600 }, pixelBytes: 800 * 600 * 4, blobBytes: 0, url: '' })
    const painted = engine.draws.filter((draw) => draw.canvas === record.element)
    expect(painted.map((d) => [d.image.width, d.image.height, d.image.colorSpace, ...d.place])).toEqual([[800, 600, 'srgb', 0, 0]])
    expect(state.loads).toEqual([['/p/c.tif', 'native', undefined]])
    expect(await cache.cacheHold('/p/c.tif', 'Shell', { decode: false })).toBe(record)
    expect(state.core.count('thumbnail_natural')).toBe(1)
    cache.cacheRelease('/p/c.tif', 'Shell')
    cache.cacheRelease('/p/c.tif', 'DiamondTable')
    expect([record.element, cache.cacheTotals()]).toEqual([undefined, empty])
  })

  it('leaves the pixels unpainted when the record was let go before the core answered', async () => {
    const decodes = holdCalls(state.core, 'thumbnail_natural')
    const held = cache.cacheHold('/p/c.tif', 'DiamondTable')
    await settle()
    cache.cacheRelease('/p/c.tif', 'DiamondTable')
    decodes[0].open()
    const record = await held
    expect(record.element).toBe(undefined)
    expect(engine.draws).toEqual([])
    expect(state.loads).toEqual([['/p/c.tif', 'released while loading', undefined]])
    expect(cache.cacheTotals()).toEqual(empty)
  })

  it('keeps the core\'s failure text', async () => {
    state.core.pictures['/p/c.tif'].failure = 'thumbnail: /p/c.tif: the file is damaged (0x88982F61)'
    const record = await cache.cacheHold('/p/c.tif', 'DiamondTable')
    expect(record.error).toBe('thumbnail: /p/c.tif: the file is damaged (0x88982F61)')
    expect(state.loads).toEqual([['/p/c.tif', 'native', 'thumbnail: /p/c.tif: the file is damaged (0x88982F61)']])
  })
})

describe('pictures that are not shown as the engine would show them', () => {
  const MB = 1024 * 1024
  const reasonOf = (record) => String(record.error?.message ?? record.error)

  // Where the web engine draws drawings; on Linux the core draws them.
  it('fails a drawing above the limit without reading it, for every holder', async () => {
    state.platform = 'windows'
    state.core.pictures['/p/huge.svg'] = { width: 1000, height: 1000, size: 5 * MB }
    const refusal = 'too large to draw, 5120 KB: drawings are drawn up to 4 MB'
    const bytes = await cache.cacheHold('/p/huge.svg', 'TestFlow', { decode: false })
    expect(reasonOf(bytes)).toBe(refusal)
    const decoded = await cache.cacheHold('/p/huge.svg', 'DiamondTable')
    expect(decoded).toBe(bytes)
    expect([decoded.url, decoded.element, decoded.natural]).toEqual(['', undefined, undefined])
    expect(state.core.count('disk_read')).toBe(0)
    expect(engine.made).toEqual([])
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: 0, pixels: 0 })
    expect(state.loads).toEqual([['/p/huge.svg', 'bytes only', refusal]])
  })

  it('draws a drawing under the limit as before', async () => {
    state.platform = 'windows'
    state.core.pictures['/p/map.svg'] = { width: 3000, height: 2000, size: 3 * MB }
    const record = await cache.cacheHold('/p/map.svg', 'DiamondTable')
    expect(record.error).toBe(undefined)
    expect(record).toMatchObject({ blobBytes: 3 * MB, natural: { x: 3000, y: 2000 } })
  })

  it('has the core\'s own reader draw a bitmap the engine cannot decode, and no other picture', async () => {
    const unread = 'thumbnail: /p/broken.bmp: the header ends early'
    Object.assign(state.core.pictures, {
      '/p/v3.bmp': { width: 350, height: 400, damaged: true },
      '/p/broken.bmp': { width: 10, height: 10, damaged: true, failure: unread },
      // A damaged header's claim: the core reads its rows as far as the file goes.
      '/p/claims-half-a-gigapixel.bmp': { width: 131168, height: 4096, damaged: true },
    })
    const drawn = await cache.cacheHold('/p/v3.bmp', 'DiamondTable')
    expect(drawn).toMatchObject({ error: undefined, natural: { x: 350, y: 400 }, pixelBytes: 350 * 400 * 4, atSize: true })
    expect(drawn.element.tagName).toBe('CANVAS')
    // Drawn at the size shown, never its own.
    const huge = await cache.cacheHold('/p/claims-half-a-gigapixel.bmp', 'DiamondTable')
    expect(huge).toMatchObject({ error: undefined, natural: { x: 131168, y: 4096 }, atSize: true })
    expect(huge.pixelBytes).toBeLessThan(4000 * 4000 * 4)
    const broken = await cache.cacheHold('/p/broken.bmp', 'DiamondTable')
    expect(reasonOf(broken)).toBe(`the engine could not decode it (EncodingError: the source image cannot be decoded), nor could the core (${unread})`)
    const photograph = await cache.cacheHold('/p/bad.jpg', 'DiamondTable')
    expect(reasonOf(photograph)).toBe('EncodingError: the source image cannot be decoded')
    expect(state.core.calls.filter((call) => call.name.startsWith('thumbnail_')).map((call) => [call.name, call.path])).toEqual([
      ['thumbnail_render', '/p/v3.bmp'], ['thumbnail_render', '/p/claims-half-a-gigapixel.bmp'], ['thumbnail_render', '/p/broken.bmp'],
    ])
    expect(state.loads.filter(([path]) => path.endsWith('.bmp')).map(([path, note]) => [path, note])).toEqual([
      ['/p/v3.bmp', 'drawn by the core: the engine could not decode it'],
      ['/p/claims-half-a-gigapixel.bmp', 'drawn by the core: the engine could not decode it'],
      ['/p/broken.bmp', 'drawn by the core: the engine could not decode it'],
    ])
  })

  it('fails a picture the engine decoded but drew nothing of, with the core\'s reason, and keeps none of it', async () => {
    const why = 'thumbnail: /p/cut.jpg: the pixel data ends early (0x88982F60)'
    state.core.pictures['/p/cut.jpg'] = { width: 2000, height: 1500, size: 40000, blank: true, failure: why }
    const record = await cache.cacheHold('/p/cut.jpg', 'DiamondTable')
    expect(reasonOf(record)).toBe(`the engine drew nothing of it (${why})`)
    expect([record.element, record.natural, record.pixelBytes]).toEqual([undefined, undefined, 0])
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: 40000, pixels: 0 })
    expect(state.loads).toEqual([['/p/cut.jpg', undefined, `the engine drew nothing of it (${why})`]])
    cache.cacheRelease('/p/cut.jpg', 'DiamondTable')
    expect(cache.cacheTotals()).toEqual(empty)
    expect(engine.live()).toEqual([])
  })

  it.each([
    ['a photograph cut short (the core draws what its bytes hold)', '/p/cut.jpg', { width: 1200, height: 900, size: 40000 }],
    ['a wholly transparent picture (the core reads it whole)', '/p/clear.png', { width: 64, height: 64 }],
  ])('stands the core\'s pixels in for %s, of which the engine drew nothing', async (_, path, picture) => {
    state.core.pictures[path] = { ...picture, blank: true }
    const record = await cache.cacheHold(path, 'DiamondTable')
    expect(record.error).toBe(undefined)
    const { width, height } = picture
    expect(record).toMatchObject({ natural: { x: width, y: height }, pixelBytes: width * height * 4 })
    expect(record.element.tagName).toBe('CANVAS')
    expect([record.element.width, record.element.height]).toEqual([width, height])
    // The core's pixels, painted once; the engine's empty picture is let go.
    const painted = engine.draws.filter((draw) => draw.canvas === record.element)
    expect(painted.map((draw) => [draw.image.width, draw.image.height, draw.image.data[0]])).toEqual([[width, height, 7]])
    const engineImage = engine.draws.find((draw) => draw.source?.tagName === 'IMG').source
    expect(engineImage.hasAttribute('src')).toBe(false)
    expect(state.core.calls.filter((call) => call.name === 'thumbnail_natural')).toEqual([{ name: 'thumbnail_natural', path, gamut: 'srgb' }])
    expect(state.loads).toEqual([[path, 'drawn by the core: the engine drew nothing of it', undefined]])
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: record.blobBytes, pixels: width * height * 4 })
    const canvas = record.element
    cache.cacheRelease(path, 'DiamondTable')
    expect([record.element, cache.cacheTotals(), canvas.width, canvas.height]).toEqual([undefined, empty, 0, 0])
  })

  it('asks the core nothing about a picture the engine drew', async () => {
    await cache.cacheHold('/p/a.jpg', 'DiamondTable')
    expect(state.core.count('thumbnail_render') + state.core.count('thumbnail_natural')).toBe(0)
  })
})

describe('a WebP the engine leaves as stored', () => {
  it('stands on the table as a canvas of the picture upright', async () => {
    const record = await cache.cacheHold('/p/turned-o6.webp', 'DiamondTable')
    expect(record.error).toBeUndefined()
    expect(record.turn).toBe(6)
    expect(record.element.tagName).toBe('CANVAS')
    expect([record.element.width, record.element.height]).toEqual([300, 400])
    expect(record).toMatchObject({ natural: { x: 300, y: 400 }, pixelBytes: 300 * 400 * 4 })
    const drawn = engine.draws.filter((draw) => draw.canvas === record.element)
    expect(drawn).toHaveLength(1)
    expect(drawn[0]).toMatchObject({ place: [0, 0, 400, 300], transform: [0, 1, -1, 0, 300, 0] })
    // The engine's own picture of it goes; the canvas stands for it.
    expect(drawn[0].source.hasAttribute('src')).toBe(false)
    cache.cacheRelease('/p/turned-o6.webp', 'DiamondTable')
    expect(cache.cacheTotals()).toEqual(empty)
  })

  it('leaves a JPEG as the engine draws it: the engine turns a JPEG itself', async () => {
    const record = await cache.cacheHold('/p/a.jpg', 'DiamondTable')
    expect(record.turn).toBe(1)
    expect(record.element.tagName).toBe('IMG')
    cache.cacheRelease('/p/a.jpg', 'DiamondTable')
  })
})
