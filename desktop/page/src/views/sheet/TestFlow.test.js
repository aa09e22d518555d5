// @vitest-environment happy-dom
import { beforeEach, afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { fakeEngine } from '../../images/testdata/fake_engine.js'
import { holdCalls, pictureCore } from '../../images/testdata/picture_core.js'
import { fakeWorkers } from '../../images/testdata/fake_workers.js'
import { fakeSight } from './testdata/fake_sight.js'

const state = vi.hoisted(() => ({ core: undefined, platform: 'linux', rows: [], reports: [], suspects: {}, frames: undefined }))
vi.mock('../../bridge.js', () => ({
  invoke: (name, args) => state.core.invoke(name, args),
  pagePictures: async (report) => state.reports.push(structuredClone(report)),
  pageSuspects: async () => state.suspects,
}))
vi.mock('../../lib/platform.js', async (importOriginal) => ({
  ...(await importOriginal()),
  platformName: () => state.platform,
  nextFrame: () => state.frames.next(),
}))
// A GIF whose description says "moving" animates: its frames take 1.2 s.
vi.mock('../../images/animation.js', async (importOriginal) => ({
  ...(await importOriginal()),
  pictureAnimation: (bytes) => (new TextDecoder().decode(bytes).includes('moving')
    ? { animates: true, playMilliseconds: 1200 } : { animates: false, playMilliseconds: 0 }),
}))
// The engine's decodes are waited for a moment only.
vi.mock('../../images/engine_decode.js', async (importOriginal) => {
  const original = await importOriginal()
  return { ...original, decodedWithin: (image) => original.decodedWithin(image, 300) }
})
vi.mock('../../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logThumb: (fields) => state.rows.push({ what: 'thumb', ...fields }),
  logBucket: (fields) => state.rows.push({ what: 'bucket', ...fields }),
  logFailure: (context, failure) => state.rows.push({ what: 'failure', context, failure: String(failure) }),
  logLoad: () => {},
}))

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

// Animation frames 16 ms apart, each in a task of its own, or held until the
// test lets them run.
function fakeFrames() {
  const held = []
  let time = 0
  let holding = false
  return {
    next: () => new Promise((resolve) => (holding ? held.push(resolve) : setTimeout(() => resolve((time += 16))))),
    hold: () => (holding = true),
    run() {
      holding = false
      for (const resolve of held.splice(0)) setTimeout(() => resolve((time += 16)))
    },
    waiting: () => held.length,
  }
}

// The page's reports of its GIFs: a flow of an earlier test may still report
// its own pictures late.
const gifReports = () => state.reports.map(({ handed, drawn }) =>
  ({ handed: handed.filter((path) => path.endsWith('.gif')), drawn: drawn.filter((path) => path.endsWith('.gif')) }))

// The GIFs the core counts in the engine, from the page's reports.
function inEngine() {
  const counts = new Map()
  for (const { handed, drawn } of gifReports()) {
    for (const path of handed) counts.set(path, (counts.get(path) ?? 0) + 1)
    for (const path of drawn) counts.set(path, (counts.get(path) ?? 0) - 1)
  }
  return [...counts].filter(([, count]) => count > 0).map(([path]) => path).sort()
}
const entry = (path, size = 1000) => {
  const name = path.split('/').at(-1)
  return { name, path, extension: name.slice(name.lastIndexOf('.')), size, mtime: 0, is_file: true, is_dir: false, is_symlink: false }
}

let TestFlow
let cache
let governor
let engine
let sight
let wrapper
beforeEach(async () => {
  vi.resetModules()
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
  state.platform = 'linux'
  state.rows = []
  state.reports = []
  state.suspects = { refused: [], suspected: [] }
  state.frames = fakeFrames()
  engine = fakeEngine()
  sight = fakeSight()
  vi.stubGlobal('IntersectionObserver', sight.Observer)
  vi.stubGlobal('devicePixelRatio', 1)
  ;({ default: TestFlow } = await import('./TestFlow.vue'))
  cache = await import('../../images/cache.js')
  governor = await import('../../images/governor.js')
  const { settingsStore } = await import('../../lib/settings.js')
  Object.assign(settingsStore.thumbnail, { fit: 'SquareFit', beam: 'Small', small: 120 })
})
afterEach(() => wrapper?.unmount())

const mountFlow = (paths) => {
  wrapper = mount(TestFlow, { props: { files: paths.map((path) => entry(path)) }, attachTo: document.body })
  return wrapper
}
const cellPaths = () => wrapper.findAll('[data-path]').map((cell) => cell.attributes('data-path'))
const rowsOf = (what) => state.rows.filter((row) => row.what === what)
const bucketRow = () => rowsOf('bucket')[0]
const canvasOf = (path) => wrapper.find(`[data-path="${path}"] canvas`).element
const imgOf = (path) => wrapper.find(`[data-path="${path}"] img`).element
// An img tile's element, once the tile near the view has its address.
async function shownImg(path) {
  await vi.waitFor(() => expect(wrapper.find(`[data-path="${path}"] img`).exists()).toBe(true))
  return imgOf(path)
}
const byPath = (rows) => rows.map(({ render, ...row }) => row).sort((a, b) => a.path.localeCompare(b.path))
function showImg(path, width, height) {
  const img = imgOf(path)
  Object.defineProperty(img, 'naturalWidth', { value: width })
  Object.defineProperty(img, 'naturalHeight', { value: height })
  img.dispatchEvent(new Event('load'))
}

describe('a flow on this platform', () => {
  beforeEach(() => {
    vi.stubGlobal('devicePixelRatio', 2)
    state.core = pictureCore({
      pictures: {
        '/p/a.jpg': { width: 4000, height: 3000 },
        '/p/b.gif': { width: 200, height: 200 },
        '/p/c.tif': { width: 100, height: 100 },
        '/p/d.png': { width: 0, height: 0 },
        '/p/e.jpg': { width: 640, height: 480, damaged: true },
        '/p/f.svg': { width: 300, height: 150 },
        '/p/g.gif': { width: 0, height: 0 },
      },
    })
  })

  it('makes each tile its own way, refuses what cannot be drawn and logs the bucket', async () => {
    mountFlow(['/p/a.jpg', '/p/b.gif', '/p/c.tif', '/p/d.png', '/p/e.jpg', '/p/f.svg'])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    expect(cellPaths()).toEqual(['/p/a.jpg', '/p/b.gif', '/p/f.svg'])

    // A 4000-pixel picture shown 120 css pixels wide at ratio 2: its header
    // read first, the engine decodes it straight to 250 by 188, the size
    // halving it to 2000, 1000, 500 and 250 would reach; it is drawn once 32
    // pixels wide, to see that the engine drew something of it, and then
    // once to 240.
    const canvas = canvasOf('/p/a.jpg')
    expect([canvas.width, canvas.height, canvas.style.width, canvas.style.height]).toEqual([240, 180, '120px', '90px'])
    expect(engine.bitmaps.map((bitmap) => bitmap.options)).toContainEqual(
      { imageOrientation: 'from-image', resizeWidth: 250, resizeHeight: 188, resizeQuality: 'high' })
    const widths = engine.draws.filter((draw) => draw.source).map((draw) => draw.place[2])
    expect(widths).toEqual([32, 240])
    expect(engine.draws.at(-1).canvas).toBe(canvas)

    // The drawing is the core's: its pixels painted as a native tile's, 300
    // by 150 fitted to 120 by 60 css pixels at ratio 2.
    const drawing = canvasOf('/p/f.svg')
    expect([drawing.width, drawing.height, drawing.style.width, drawing.style.height]).toEqual([240, 120, '120px', '60px'])

    await shownImg('/p/b.gif')
    expect(rowsOf('thumb')[0]).toMatchObject({ hit: 'refused', path: '/p/c.tif' })
    expect(byPath(rowsOf('thumb'))).toEqual([
      { what: 'thumb', hit: 'page', bytes: 240 * 180 * 4, natural: '240x180', path: '/p/a.jpg' },
      { what: 'thumb', hit: 'img', path: '/p/b.gif' },
      { what: 'thumb', hit: 'refused', path: '/p/c.tif', note: 'nothing on this platform can draw it' },
      { what: 'thumb', hit: 'refused', path: '/p/d.png', note: 'the picture has no size' },
      { what: 'thumb', hit: 'refused', path: '/p/e.jpg', note: 'EncodingError: the source image cannot be decoded' },
      { what: 'thumb', hit: 'native', bytes: 240 * 120 * 4, natural: '240x120', path: '/p/f.svg' },
    ])
    const bytes = 240 * 180 * 4 + 240 * 120 * 4
    expect(bucketRow()).toMatchObject({ index: 6, bytes, note: '1 native, 1 page, 1 img, 3 refused' })
    expect(wrapper.emitted('refused').map(([count]) => count)).toEqual([1, 2, 3])
    expect(wrapper.emitted('bytes').at(-1)).toEqual([bytes])
    expect(wrapper.text()).toContain('a.jpg')
    expect(wrapper.find('[data-path="/p/a.jpg"]').text()).toContain('4000\u2009×\u20093000')
    expect(wrapper.find('[data-path="/p/f.svg"]').text()).toContain('300\u2009×\u2009150')

    // The page decode is let go once painted; the img tile keeps its bytes.
    expect(cache.cacheTotals()).toEqual({ count: 1, blobs: 1000, pixels: 0 })
    expect(imgOf('/p/b.gif').getAttribute('src')).toMatch(/^blob:/)
    // The drawing's bytes never reach the page, nor the engine.
    expect(state.core.calls.filter((call) => call.path === '/p/f.svg').map((call) => call.name)).toEqual(['thumbnail_render'])
    expect(state.reports.flatMap((report) => report.handed)).not.toContain('/p/f.svg')
  })

  it('has the core draw a picture whose header shows it too large for the engine, as a native tile', async () => {
    state.core.pictures['/p/h-large.png'] = { width: 16384, height: 16384, png: true, size: 900_000 }
    mountFlow(['/p/a.jpg', '/p/h-large.png'])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    const large = canvasOf('/p/h-large.png')
    expect([large.width, large.height, large.style.width, large.style.height]).toEqual([240, 240, '120px', '120px'])
    expect(byPath(rowsOf('thumb'))).toEqual([
      { what: 'thumb', hit: 'page', bytes: 240 * 180 * 4, natural: '240x180', path: '/p/a.jpg' },
      { what: 'thumb', hit: 'native', bytes: 240 * 240 * 4, natural: '240x240', path: '/p/h-large.png' },
    ])
    expect(wrapper.find('[data-path="/p/h-large.png"]').text()).toContain('16384\u2009×\u200916384')
    // Its header read, the engine never decodes it: the one decode is the photograph's.
    expect(state.core.calls.filter((call) => call.path === '/p/h-large.png').map((call) => call.name)).toEqual(['disk_read', 'thumbnail_render'])
    expect(engine.bitmaps).toHaveLength(1)
    // Told handed while its bytes were read, then drawn: nothing of it is left in the engine.
    const told = (what) => state.reports.flatMap((report) => report[what]).filter((path) => path === '/p/h-large.png')
    await vi.waitFor(() => expect(told('drawn')).toHaveLength(told('handed').length))
    expect(bucketRow().note).toBe('1 native, 1 page, 0 img, 0 refused')
  })

  it('sizes an img tile once the engine has read it, and refuses one it cannot show', async () => {
    mountFlow(['/p/b.gif', '/p/g.gif', '/p/a.jpg'])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    await shownImg('/p/b.gif')
    await shownImg('/p/g.gif')
    showImg('/p/b.gif', 200, 200)
    showImg('/p/g.gif', 0, 0) // no size of its own: the beam by the beam
    await settle()
    expect(imgOf('/p/b.gif').style.width).toBe('120px')
    expect(wrapper.find('[data-path="/p/b.gif"]').element.style.width).toBe('120px')
    expect([imgOf('/p/g.gif').style.width, imgOf('/p/g.gif').style.height]).toEqual(['120px', '120px'])
    expect(wrapper.find('[data-path="/p/b.gif"]').text()).toContain('200\u2009×\u2009200')

    imgOf('/p/g.gif').dispatchEvent(new Event('error'))
    await settle()
    expect(cellPaths()).toEqual(['/p/b.gif', '/p/a.jpg'])
    expect(rowsOf('thumb').at(-1)).toEqual({ what: 'thumb', hit: 'refused', path: '/p/g.gif', note: 'the engine could not show it' })
    expect(wrapper.emitted('refused').at(-1)).toEqual([1])

    const canvas = canvasOf('/p/a.jpg')
    expect(canvas.width).toBe(240)
    wrapper.unmount()
    wrapper = undefined
    expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 })
    // Its pixels are given back with the flow, once it has left the document
    // and in a task after the one that took it away.
    expect(canvas.width).toBe(240)
    await vi.waitFor(() => expect([canvas.width, canvas.height]).toEqual([0, 0]))
  })

  // A 65 cm by 24 cm drawing is 2456 by 907 css pixels; the element in its
  // cell, laid out within the beam, may answer 120 by 44.
  it.each([
    ['SquareFit', 'Small', ['120px', '44px']],
    ['RowFit', 'Medium', ['650px', '240px']],
  ])('sizes an img tile by the picture\'s own size, not its cell\'s, under %s at %s', async (fit, beam, css) => {
    state.platform = 'windows' // where the engine draws drawings
    const { settingsStore } = await import('../../lib/settings.js')
    Object.assign(settingsStore.thumbnail, { fit, beam, medium: 240 })
    state.core = pictureCore({ pictures: { '/p/g.svg': { width: 2456, height: 907 } } })
    mountFlow(['/p/g.svg'])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    await shownImg('/p/g.svg')
    showImg('/p/g.svg', 120, 44)
    await vi.waitFor(() => expect(imgOf('/p/g.svg').style.width).not.toBe(''))
    expect([imgOf('/p/g.svg').style.width, imgOf('/p/g.svg').style.height]).toEqual(css)
    expect(wrapper.find('[data-path="/p/g.svg"]').element.style.width).toBe(css[0])
    expect(wrapper.find('[data-path="/p/g.svg"]').text()).toContain('2456\u2009×\u2009907')
    expect(engine.live()).toHaveLength(1) // the tile's own bytes, still shown
  })

  it('copies a caption\'s path, and logs a clipboard that refuses', async () => {
    const writeText = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('not allowed'))
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } })
    mountFlow(['/p/a.jpg'])
    await wrapper.find('.myTileCaption').trigger('click')
    await wrapper.find('.myTileCaption').trigger('click')
    await settle()
    expect(writeText.mock.calls).toEqual([['/p/a.jpg'], ['/p/a.jpg']])
    expect(rowsOf('failure')).toEqual([{ what: 'failure', context: 'TestFlow: copying a path', failure: 'Error: not allowed' }])
  })
})

describe('a page thumbnail\'s decode', () => {
  const cut = 'thumbnail: /p/b-cut.jpg: the pixel data ends early (0x88982F60)'
  beforeEach(() => {
    state.core = pictureCore({
      pictures: {
        '/p/a-photo.jpg': { width: 4000, height: 3000 },
        '/p/b-cut.jpg': { width: 2000, height: 1500, blank: true, failure: cut },
        '/p/c-none.png': { width: 0, height: 0 },
      },
    })
  })

  // The engine's image elements keep a share of every picture they decoded:
  // the page decodes into a bitmap of its own and closes it however the job
  // ends.
  it('paints from a bitmap of its own and closes it, painted, refused or left', async () => {
    const decodes = vi.spyOn(HTMLImageElement.prototype, 'decode')
    mountFlow(['/p/a-photo.jpg', '/p/b-cut.jpg', '/p/c-none.png'])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    expect(cellPaths()).toEqual(['/p/a-photo.jpg'])
    expect(decodes).not.toHaveBeenCalled()
    // The two large ones decoded at the size their halving would reach; the
    // one whose header gives no size at its own.
    const halved = { imageOrientation: 'from-image', resizeWidth: 125, resizeHeight: 94, resizeQuality: 'high' }
    expect(engine.bitmaps.map((bitmap) => [bitmap.options, bitmap.closed])).toEqual([
      [halved, true], [halved, true], [{ imageOrientation: 'from-image' }, true],
    ])
    const painted = engine.draws.filter((draw) => draw.source === engine.bitmaps[0])
    expect(painted.map((draw) => draw.place[2])).toEqual([32, 120]) // the check, then the tile itself
    expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 })
    expect(engine.live()).toEqual([])

    // A flow left while its picture decodes closes the bitmap it gets and
    // draws nothing.
    wrapper.unmount()
    state.rows = []
    let letGo
    engine.decodeHold = () => new Promise((resolve) => { letGo = resolve })
    mountFlow(['/p/a-photo.jpg'])
    await vi.waitFor(() => expect(letGo).toBeDefined())
    const draws = engine.draws.length
    wrapper.unmount()
    wrapper = undefined
    letGo()
    await vi.waitFor(() => expect(engine.bitmaps).toHaveLength(4))
    await vi.waitFor(() => expect(engine.bitmaps[3].closed).toBe(true))
    expect(engine.draws).toHaveLength(draws)
    await vi.waitFor(() => expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 }))
    expect(state.rows).toEqual([])
  })
})

describe('the governor under a flow', () => {
  const many = (n, extension) => Array.from({ length: n }, (_, i) => `/p/${String(i).padStart(3, '0')}${extension}`)
  const pictures = (paths) => Object.fromEntries(paths.map((path) => [path, { width: 800, height: 600 }]))

  it('makes at most four page thumbnails at once, and a discarded flow\'s queued jobs call nothing', async () => {
    const paths = many(500, '.jpg')
    state.core = pictureCore({ pictures: pictures(paths) })
    const reads = holdCalls(state.core, 'disk_read')
    mountFlow(paths)
    await settle()
    await settle()
    expect(reads).toHaveLength(4)
    expect(governor.governorLoad(governor.webResource)).toEqual({ running: 4, waiting: 496 })

    wrapper.unmount()
    wrapper = undefined
    reads.splice(0).forEach((read) => read.open())
    await vi.waitFor(() => expect(governor.governorLoad(governor.webResource)).toEqual({ running: 0, waiting: 0 }))
    await settle()
    expect(state.core.count('disk_read')).toBe(4)
    expect(state.core.most.disk_read).toBe(4)
    expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 })
    expect(engine.live()).toEqual([])
    expect(state.rows).toEqual([]) // no thumb and no bucket rows from a discarded flow
  })

  it('makes at most four native thumbnails at once, and a discarded flow\'s queued jobs call nothing', async () => {
    state.platform = 'windows'
    const paths = many(504, '.jpg')
    state.core = pictureCore({ pictures: pictures(paths) })
    const renders = holdCalls(state.core, 'thumbnail_render')
    mountFlow(paths)
    await settle()
    expect(renders).toHaveLength(4)
    renders.shift().open()
    await vi.waitFor(() => expect(renders).toHaveLength(4))
    expect(state.core.most.thumbnail_render).toBe(4)

    wrapper.unmount()
    wrapper = undefined
    renders.splice(0).forEach((render) => render.open())
    await vi.waitFor(() => expect(governor.governorLoad(governor.coreResource)).toEqual({ running: 0, waiting: 0 }))
    expect(state.core.count('thumbnail_render')).toBe(5)
    expect(rowsOf('thumb').map((row) => row.path)).toEqual(['/p/000.jpg']) // the one painted before the flow left
    expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 })
  })
})

describe('native tiles', () => {
  beforeEach(() => {
    state.platform = 'windows'
    state.core = pictureCore({
      pictures: {
        '/p/a.jpg': { width: 4000, height: 3000, reply: { width: 119, height: 89 } },
        '/p/b.png': { width: 60, height: 40 },
        '/p/c.jpg': { width: 800, height: 600, failure: 'thumbnail: /p/c.jpg: the image is damaged (0x88982F61)' },
      },
    })
  })

  it('paints the core\'s pixels and stretches a reply a pixel short to the canvas\'s edge', async () => {
    mountFlow(['/p/a.jpg', '/p/b.png', '/p/c.jpg'])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    const canvas = canvasOf('/p/a.jpg')
    expect([canvas.width, canvas.height, canvas.style.width]).toEqual([120, 90, '120px'])
    const onCanvas = engine.draws.filter((draw) => draw.canvas === canvas)
    expect(onCanvas.map((draw) => (draw.image ? ['pixels', draw.image.width, draw.image.height, ...draw.place] : ['stretch', ...draw.place]))).toEqual([
      ['pixels', 119, 89, 0, 0],
      ['stretch', 0, 88, 120, 1, 0, 89, 120, 1],
      ['stretch', 118, 0, 1, 90, 119, 0, 1, 90],
    ])
    // A picture smaller than its fit: painted at its own size.
    const small = canvasOf('/p/b.png')
    expect([small.width, small.height, small.style.width]).toEqual([60, 40, '60px'])
    expect(state.core.calls.find((call) => call.name === 'thumbnail_render')).toEqual({
      name: 'thumbnail_render', path: '/p/a.jpg', fit: 'SquareFit', beam: 120, screenWidth: screen.width, screenHeight: screen.height, backingPerCss: 1, gamut: 'srgb',
    })
    expect(rowsOf('thumb').map(({ render, ...row }) => row)).toEqual([
      { what: 'thumb', hit: 'native', bytes: 120 * 90 * 4, natural: '119x89', path: '/p/a.jpg' },
      { what: 'thumb', hit: 'native', bytes: 60 * 40 * 4, natural: '60x40', path: '/p/b.png' },
      { what: 'thumb', hit: 'refused', path: '/p/c.jpg', note: 'thumbnail: /p/c.jpg: the image is damaged (0x88982F61)' },
    ])
    expect(bucketRow()).toMatchObject({ index: 3, bytes: 120 * 90 * 4 + 60 * 40 * 4, note: '2 native, 0 page, 0 img, 1 refused' })
    expect(wrapper.find('[data-path="/p/a.jpg"]').text()).toContain('4000\u2009×\u20093000')
  })
})

describe('pictures the sheet counts among those that did not load', () => {
  const cut = 'thumbnail: /p/b-cut.jpg: the pixel data ends early (0x88982F60)'
  // The core draws drawings, and refuses one past its limits.
  const huge = 'thumbnail: /p/d-huge.svg: the drawing is 47 MB, more than the 4 MB drawn'
  beforeEach(() => {
    state.core = pictureCore({
      pictures: {
        '/p/a-photo.jpg': { width: 800, height: 600 },
        '/p/b-cut.jpg': { width: 2000, height: 1500, blank: true, failure: cut },
        '/p/c-icon.svg': { width: 48, height: 48, size: 3000 },
        '/p/d-huge.svg': { width: 1000, height: 1000, size: 50_000_000, failure: huge },
        '/p/e-cut.jpg': { width: 1600, height: 1200, blank: true },
      },
    })
  })

  it('refuses a drawing the core refuses and a picture the engine drew nothing of, each with its reason', async () => {
    mountFlow(['/p/a-photo.jpg', '/p/b-cut.jpg', '/p/c-icon.svg', '/p/d-huge.svg'])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    expect(cellPaths()).toEqual(['/p/a-photo.jpg', '/p/c-icon.svg'])
    const refusals = rowsOf('thumb').filter((row) => row.hit === 'refused').map(({ path, note }) => [path, note])
    expect(refusals.sort()).toEqual([
      ['/p/b-cut.jpg', `the engine drew nothing of it (${cut})`],
      ['/p/d-huge.svg', huge],
    ])
    expect(wrapper.emitted('refused').at(-1)).toEqual([2])
    expect(bucketRow().note).toBe('1 native, 1 page, 0 img, 2 refused')
    expect(state.core.calls.filter((call) => call.name === 'disk_read').map((call) => call.path).sort())
      .toEqual(['/p/a-photo.jpg', '/p/b-cut.jpg'])
  })

  it('draws a photograph cut short, of which the engine drew nothing, from the core\'s pixels, and counts it as drawn', async () => {
    mountFlow(['/p/a-photo.jpg', '/p/b-cut.jpg', '/p/e-cut.jpg'])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    expect(cellPaths()).toEqual(['/p/a-photo.jpg', '/p/e-cut.jpg'])
    const canvas = canvasOf('/p/e-cut.jpg')
    expect([canvas.width, canvas.height, canvas.style.width, canvas.style.height]).toEqual([120, 90, '120px', '90px'])
    // Drawn (halved on its way) from the core's 1600 by 1200 pixels, not from the engine's empty picture.
    const first = engine.draws.find((draw) => draw.source?.tagName === 'CANVAS' && draw.sourceSize[0] === 1600)
    expect(first?.sourceSize).toEqual([1600, 1200])
    expect(canvas.getContext('2d').getImageData(0, 0, 1, 1).data[3]).toBe(255)
    expect(rowsOf('thumb').filter((row) => row.path === '/p/e-cut.jpg').map((row) => row.hit)).toEqual(['page'])
    expect(wrapper.emitted('refused').at(-1)).toEqual([1])
    expect(bucketRow().note).toBe('0 native, 2 page, 0 img, 1 refused')
    expect(state.core.calls.filter((call) => call.name === 'thumbnail_natural').map((call) => call.path).sort())
      .toEqual(['/p/b-cut.jpg', '/p/e-cut.jpg'])
  })
})

describe('a bitmap the engine cannot decode', () => {
  const unread = 'thumbnail: /p/c-broken.bmp: the header gives a size of 0 by 0'
  beforeEach(() => {
    state.core = pictureCore({
      pictures: {
        '/p/a-v3.bmp': { width: 350, height: 400, damaged: true },
        '/p/b-photo.jpg': { width: 640, height: 480, damaged: true },
        '/p/c-broken.bmp': { width: 100, height: 100, damaged: true, failure: unread },
        // A damaged header's claim: the core reads its rows as far as the file goes.
        '/p/d-claims-half-a-gigapixel.bmp': { width: 131168, height: 4096, damaged: true },
      },
    })
  })

  it.each([['on the page', false], ['in workers', true]])('is drawn by the core\'s own reader, decoded %s', async (_, useWorkers) => {
    if (useWorkers) fakeWorkers(engine)
    mountFlow(['/p/a-v3.bmp', '/p/b-photo.jpg', '/p/c-broken.bmp', '/p/d-claims-half-a-gigapixel.bmp'])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    expect(cellPaths()).toEqual(['/p/a-v3.bmp', '/p/d-claims-half-a-gigapixel.bmp'])
    // Its thumbnail is the core's, at the tile's size.
    const huge = canvasOf('/p/d-claims-half-a-gigapixel.bmp')
    expect([huge.width, huge.height]).toEqual([120, 4])
    // From the core's 350 by 400 pixels, fitted to 105 by 120.
    const canvas = canvasOf('/p/a-v3.bmp')
    expect([canvas.width, canvas.height, canvas.style.width, canvas.style.height]).toEqual([105, 120, '105px', '120px'])
    expect(canvas.getContext('2d').getImageData(0, 0, 1, 1).data[3]).toBe(255)
    expect(wrapper.find('[data-path="/p/a-v3.bmp"]').text()).toContain('350\u2009×\u2009400')
    // A photograph the engine cannot decode keeps the engine's reason: the core is asked only of bitmaps.
    expect(byPath(rowsOf('thumb'))).toEqual([
      { what: 'thumb', hit: 'page', bytes: 105 * 120 * 4, natural: '105x120', path: '/p/a-v3.bmp' },
      { what: 'thumb', hit: 'refused', path: '/p/b-photo.jpg', note: 'EncodingError: the source image cannot be decoded' },
      { what: 'thumb', hit: 'refused', path: '/p/c-broken.bmp',
        note: `the engine could not decode it (EncodingError: the source image cannot be decoded), nor could the core (${unread})` },
      { what: 'thumb', hit: 'page', bytes: 120 * 4 * 4, natural: '120x4', path: '/p/d-claims-half-a-gigapixel.bmp' },
    ])
    // The core is asked for thumbnails at the tile's size, never a picture's own.
    expect(state.core.calls.filter((call) => call.name.startsWith('thumbnail_')).map((call) => [call.name, call.path]).sort())
      .toEqual([['thumbnail_render', '/p/a-v3.bmp'], ['thumbnail_render', '/p/c-broken.bmp'], ['thumbnail_render', '/p/d-claims-half-a-gigapixel.bmp']])
    wrapper.unmount()
    wrapper = undefined
    expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 })
  })
})

describe('page thumbnails decoded in workers', () => {
  const cut = 'thumbnail: /p/b-cut.jpg: the pixel data ends early (0x88982F60)'
  const pictures = {
    '/p/a-photo.jpg': { width: 4000, height: 3000 },
    '/p/b-cut.jpg': { width: 2000, height: 1500, blank: true, failure: cut },
    '/p/c-none.png': { width: 0, height: 0 },
    '/p/d-damaged.jpg': { width: 640, height: 480, damaged: true },
    '/p/e-cut.jpg': { width: 1600, height: 1200, blank: true },
    '/p/f-small.png': { width: 60, height: 40 },
    '/p/g-tall.webp': { width: 900, height: 3000 },
    '/p/h-icon.gif': { width: 48, height: 48 },
  }
  const paths = Object.keys(pictures)
  beforeEach(() => {
    state.core = pictureCore({ pictures })
  })

  // What a flow leaves on the page and in the log, whoever decoded it.
  async function madeBy(useWorkers, options) {
    state.rows = []
    const workers = useWorkers ? fakeWorkers(engine, options) : undefined
    mountFlow(paths)
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    const canvases = wrapper.findAll('canvas').map(({ element }) =>
      [element.closest('[data-path]').dataset.path, element.width, element.height, element.style.width, element.style.height])
    const made = {
      cells: cellPaths(),
      canvases,
      captions: wrapper.findAll('[data-path]').map((cell) => cell.text()),
      rows: rowsOf('thumb').map(({ render, ...row }) => row).sort((a, b) => a.path.localeCompare(b.path)),
      bucket: (({ render, ...row }) => row)(bucketRow()),
      emitted: [wrapper.emitted('bytes').at(-1), wrapper.emitted('refused').at(-1)],
    }
    wrapper.unmount()
    wrapper = undefined
    expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 })
    expect(engine.live()).toEqual([])
    const bitmaps = engine.bitmaps.splice(0)
    expect(bitmaps.every((bitmap) => bitmap.closed)).toBe(true)
    return { made, workers, bitmaps }
  }

  it.each([1, 2])('makes every picture as the page does at device pixel ratio %d, none decoded on the page', async (ratio) => {
    vi.stubGlobal('devicePixelRatio', ratio)
    const here = await madeBy(false)
    const { made, workers, bitmaps } = await madeBy(true)
    expect(made).toEqual(here.made)
    expect(made.cells).toEqual(['/p/a-photo.jpg', '/p/e-cut.jpg', '/p/f-small.png', '/p/g-tall.webp', '/p/h-icon.gif'])
    expect(made.rows.filter((row) => row.hit === 'refused').map((row) => row.path))
      .toEqual(['/p/b-cut.jpg', '/p/c-none.png', '/p/d-damaged.jpg'])

    // Seven pictures handed to the workers with their bytes (the gif is
    // the engine's own); the six that decoded were decoded there, in the
    // same way, the large ones straight to the size their halving reaches.
    expect(workers.requests.map((request) => request.blob instanceof Blob)).toEqual(Array(7).fill(true))
    expect(bitmaps).toHaveLength(6)
    expect(bitmaps.every((bitmap) => bitmap.inWorker)).toBe(true)
    expect(bitmaps.map((bitmap) => bitmap.options)).toEqual(here.bitmaps.map((bitmap) => bitmap.options))
    // Every thumbnail a worker handed back was of its canvas's size, painted
    // once and closed; the cut photograph was drawn from the core's pixels.
    const painted = engine.draws.filter((draw) => workers.pictures.includes(draw.source))
    expect(painted.map((draw) => [draw.canvas.closest('[data-path]') !== null, draw.sourceSize, draw.place])).toEqual(
      here.made.canvases.filter(([path]) => path !== '/p/e-cut.jpg').map(([, width, height]) =>
        [true, [width, height], [0, 0, width, height]]))
    expect(workers.pictures.every((picture) => picture.closed)).toBe(true)
    expect(workers.started.length).toBeLessThanOrEqual(4)
    expect(workers.started.map(({ url, options }) => [url.length > 0, options])).toContainEqual([true, { type: 'module' }])
    expect(workers.most).toBe(1)
  })

  it('decodes on the page when the workers fail as a whole, and every picture still comes out', async () => {
    const here = await madeBy(false)
    const { made, workers, bitmaps } = await madeBy(true, { failing: true })
    expect(made).toEqual(here.made)
    expect(workers.started.length).toBeGreaterThan(0)
    expect(bitmaps.map((bitmap) => [bitmap.inWorker, bitmap.options])).toEqual(here.bitmaps.map((bitmap) => [undefined, bitmap.options]))
  })

  it('closes what a worker hands back to a flow that has gone, and paints nothing', async () => {
    const workers = fakeWorkers(engine)
    let letGo
    engine.decodeHold = () => new Promise((resolve) => { letGo = resolve })
    mountFlow(['/p/a-photo.jpg'])
    await vi.waitFor(() => expect(letGo).toBeDefined())
    const draws = engine.draws.length
    const canvas = canvasOf('/p/a-photo.jpg')
    wrapper.unmount()
    wrapper = undefined
    letGo()
    await vi.waitFor(() => expect(workers.pictures).toHaveLength(1))
    await vi.waitFor(() => expect(workers.pictures[0].closed).toBe(true))
    expect(engine.draws.filter((draw) => draw.canvas === canvas)).toHaveLength(0)
    expect(engine.draws.length - draws).toBe(engine.draws.filter((draw) => draw.canvas !== canvas).length - draws)
    await vi.waitFor(() => expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 }))
    expect(state.rows).toEqual([])
  })

  it('keeps four workers busy at most, one picture each, and a discarded flow\'s queued jobs reach none', async () => {
    const many = Array.from({ length: 300 }, (_, i) => `/p/${String(i).padStart(3, '0')}.jpg`)
    state.core = pictureCore({ pictures: Object.fromEntries(many.map((path) => [path, { width: 800, height: 600 }])) })
    const workers = fakeWorkers(engine)
    let held = 0
    const holds = []
    engine.decodeHold = () => new Promise((resolve) => { held += 1; holds.push(resolve) })
    mountFlow(many)
    await vi.waitFor(() => expect(held).toBe(4))
    await settle()
    expect(held).toBe(4)
    expect(workers.started).toHaveLength(4)
    expect(workers.most).toBe(1)
    holds.splice(0).forEach((open) => open())
    await vi.waitFor(() => expect(held).toBe(8))
    expect(workers.started).toHaveLength(4)
    wrapper.unmount()
    wrapper = undefined
    holds.splice(0).forEach((open) => open())
    await vi.waitFor(() => expect(governor.governorLoad(governor.webResource)).toEqual({ running: 0, waiting: 0 }))
    await vi.waitFor(() => expect(workers.pictures.filter((picture) => !picture.closed)).toEqual([]))
    expect(workers.requests).toHaveLength(8)
    expect(rowsOf('thumb')).toHaveLength(4) // the first four, painted before the flow left
    expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 })
  })
})

describe('img tiles in the engine', () => {
  const gifs = (n, name = 'still') => Array.from({ length: n }, (_, i) => `/p/${String(i).padStart(4, '0')}-${name}.gif`)
  const handed = () => gifReports().flatMap((report) => report.handed)
  const drawn = () => gifReports().flatMap((report) => report.drawn)
  const addressed = () => wrapper.findAll('img').map((img) => img.element.closest('[data-path]').dataset.path)

  it('hands an img tile over only once it is near the view, and counts it drawn only once painted on the screen', async () => {
    const [near, far] = gifs(2)
    state.core = pictureCore({ pictures: { [near]: { width: 200, height: 150 }, [far]: { width: 200, height: 150 } } })
    sight.place([near], 'near')
    sight.place([far], 'far')
    mountFlow([near, far])
    await vi.waitFor(() => expect(bucketRow()).toBeDefined())
    // The one near is read by the engine, and let go once read: off screen it is not painted.
    await vi.waitFor(() => expect(drawn()).toEqual([near]))
    expect(addressed()).toEqual([near])
    expect(wrapper.find(`[data-path="${far}"] .myPending`).exists()).toBe(true)
    expect(handed()).toEqual([near])
    expect(inEngine()).toEqual([])

    // Paged to, the far one is handed over, read, decoded and painted.
    state.frames.hold()
    sight.place([far], 'view')
    await vi.waitFor(() => expect(state.frames.waiting()).toBeGreaterThan(0))
    await vi.waitFor(() => expect(addressed()).toEqual([near, far]))
    expect(inEngine()).toEqual([far])
    // Read and decoded in view, it waits for its frames on the screen, still in the engine.
    await new Promise((resolve) => setTimeout(resolve, 200))
    expect(inEngine()).toEqual([far])
    state.frames.run()
    await vi.waitFor(() => expect(inEngine()).toEqual([]))
    expect(handed()).toEqual([near, far])
    // Scrolled away and back, a still picture painted once is not handed over again.
    sight.place([far], 'far')
    sight.place([far], 'view')
    await new Promise((resolve) => setTimeout(resolve, 200))
    expect(handed()).toEqual([near, far])
  })

  // The observers answer at once; a busy disk reads the file later.
  it('keeps what the observers said while its bytes were being read', async () => {
    const [gif] = gifs(1)
    state.core = pictureCore({ pictures: { [gif]: { width: 200, height: 150 } } })
    const reads = holdCalls(state.core, 'disk_read')
    mountFlow([gif])
    await vi.waitFor(() => expect(reads).toHaveLength(1))
    await new Promise((resolve) => setTimeout(resolve, 50))
    expect(sight.watched()).toBe(2)
    reads[0].open()
    await vi.waitFor(() => expect(addressed()).toEqual([gif]))
    await vi.waitFor(() => expect(drawn()).toEqual([gif]))
  })

  it('keeps an animated one in the engine while it animates in view, until it has shown its frames once, and lets it go off screen', async () => {
    const [moving] = gifs(1, 'moving')
    state.core = pictureCore({ pictures: { [moving]: { width: 96, height: 72 } } })
    mountFlow([moving])
    await vi.waitFor(() => expect(addressed()).toEqual([moving]))
    await vi.waitFor(() => expect(inEngine()).toEqual([moving]))
    // Settled once through: drawn and handed over again in one report, still in the engine.
    await vi.waitFor(() => expect(gifReports().at(-1)).toEqual({ handed: [moving], drawn: [moving] }), { timeout: 5000 })
    expect(inEngine()).toEqual([moving])
    await new Promise((resolve) => setTimeout(resolve, 200))
    expect(inEngine()).toEqual([moving])
    sight.place([moving], 'far')
    await vi.waitFor(() => expect(inEngine()).toEqual([]))
    // Back in view it animates again, in the engine, settled at once.
    sight.place([moving], 'view')
    await vi.waitFor(() => expect(inEngine()).toEqual([moving]))
    wrapper.unmount()
    wrapper = undefined
    await vi.waitFor(() => expect(inEngine()).toEqual([]))
  })

  // The sheet behind the table is hidden, which its observers read as out of
  // view; the table's picture that the engine ended on before goes in alone.
  it.each(['the sheet is hidden', 'its frames have shown once'])(
    'lets a suspect in once an animation that held the engine is let go or settled: %s', async (how) => {
      const [moving] = gifs(1, 'moving')
      const suspect = '/p/on-the-table.jpg'
      state.suspects = { refused: [], suspected: [suspect] }
      state.core = pictureCore({ pictures: { [moving]: { width: 96, height: 72 } } })
      const handover = (await import('../../images/engine_handover.js')).engineHandover()
      state.frames.hold()
      mountFlow([moving])
      await vi.waitFor(() => expect(addressed()).toEqual([moving]))
      await vi.waitFor(() => expect(inEngine()).toEqual([moving]))
      let admitted = false
      const release = handover.handOver(suspect).then((done) => {
        admitted = true
        return done
      })
      await new Promise((resolve) => setTimeout(resolve, 200))
      expect(admitted).toBe(false)
      if (how === 'the sheet is hidden') {
        sight.place([moving], 'far')
        await vi.waitFor(() => expect(admitted).toBe(true))
        expect(inEngine()).toEqual([])
      } else {
        state.frames.run()
        await vi.waitFor(() => expect(admitted).toBe(true), { timeout: 5000 })
        expect(inEngine()).toEqual([moving]) // still in the engine, for an ending to name
      }
      ;(await release)()
      wrapper.unmount()
      wrapper = undefined
      await vi.waitFor(() => expect(inEngine()).toEqual([]))
    })

  // The engine read it and knows its size, but never settles its decode: the
  // bound lets it be painted and go, and the suspects after it get in.
  it('lets the next suspect in after one whose decode the engine never settles', async () => {
    const [stuck, next] = [gifs(1, 'damaged')[0], '/p/0001-after.gif']
    state.suspects = { refused: [], suspected: [stuck, next] }
    state.core = pictureCore({ pictures: { [stuck]: { width: 96, height: 72, undecoded: true }, [next]: { width: 96, height: 72 } } })
    mountFlow([stuck, next])
    await vi.waitFor(() => expect(addressed()).toEqual([stuck, next]), { timeout: 5000 })
    await vi.waitFor(() => expect(inEngine()).toEqual([]), { timeout: 5000 })
    expect(handed()).toEqual([stuck, next])
    expect(wrapper.find(`[data-path="${stuck}"] img`).attributes('style')).toContain('width')
    expect(rowsOf('thumb').filter((row) => row.hit === 'refused')).toEqual([])
  })

  it('puts none of a page of two thousand off screen in the engine, nor waits for them to fill the bucket', async () => {
    const paths = gifs(2000)
    state.core = pictureCore({ pictures: Object.fromEntries(paths.map((path) => [path, { width: 200, height: 150 }])) })
    sight.place(paths.slice(6), 'far')
    mountFlow(paths)
    await vi.waitFor(() => expect(bucketRow()).toBeDefined(), { timeout: 10_000 })
    expect(bucketRow().note).toBe('0 native, 0 page, 2000 img, 0 refused')
    await vi.waitFor(() => expect(drawn().sort()).toEqual(paths.slice(0, 6)))
    expect([...new Set(handed())].sort()).toEqual(paths.slice(0, 6))
    expect(addressed()).toEqual(paths.slice(0, 6))
    expect(inEngine()).toEqual([])
  })
})
