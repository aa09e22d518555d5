// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { treeDisk } from '../../folders/testdata/tree_disk.js'
import { fakeCache } from './testdata/fake_cache.js'
import { fakeFrames } from './testdata/table_fakes.js'

const fake = vi.hoisted(() => ({ disk: undefined, cache: undefined, frames: undefined, logged: [], flips: [], handedDown: 0 }))

vi.mock('../../bridge.js', () => ({
  invoke: (name, args) => fake.disk.invoke(name, args),
  homeFolder: async () => '/home/ada',
  windowLabel: () => 'window-1',
}))
vi.mock('../../images/cache.js', () => ({
  cacheHold: (...args) => fake.cache.cacheHold(...args),
  cacheRelease: (...args) => fake.cache.cacheRelease(...args),
  cacheOnScreen: (...args) => fake.cache.cacheOnScreen(...args),
  cacheSharpen: (...args) => fake.cache.cacheSharpen(...args),
  cacheTotals: () => fake.cache.cacheTotals(),
}))
vi.mock('../../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logLine: (text) => fake.logged.push(text),
  logFailure: (context, failure) => fake.logged.push(`${context}: ${failure?.message ?? failure}`),
  logFlip: (fields) => fake.flips.push(fields),
}))
vi.mock('../../lib/platform.js', async (importOriginal) => ({
  ...(await importOriginal()),
  nextFrame: () => fake.frames.nextFrame(),
}))
vi.mock('../../lib/settings.js', async (importOriginal) => ({
  ...(await importOriginal()),
  settingsHandDown: () => { fake.handedDown += 1 },
}))

const folder = ['/p/a.jpg', '/p/b.jpg', '/p/c.jpg', '/p/d.jpg', '/p/e.jpg']

let model
let gamma
let settingsStore
let DiamondTable
let wrapper

async function mountTable({ files = folder, width = 1600, height = 800 } = {}) {
  fake.disk = treeDisk({ files })
  wrapper = mount(DiamondTable, { attachTo: document.body })
  const frame = wrapper.element
  Object.defineProperty(frame, 'clientWidth', { value: width, configurable: true })
  Object.defineProperty(frame, 'clientHeight', { value: height, configurable: true })
  return wrapper
}

const card = () => wrapper.find('.myCard').element
const frameStyle = () => wrapper.element.style
const shownImages = () => [...card().querySelectorAll('.myImage')].filter((element) => element.style.display === 'block')
// The test DOM's wheel events carry no modifier keys of their own.
const wheel = (init) => Object.defineProperties(new WheelEvent('wheel', { cancelable: true, ...init }), {
  ctrlKey: { value: Boolean(init.ctrlKey) }, metaKey: { value: Boolean(init.metaKey) }, shiftKey: { value: Boolean(init.shiftKey) },
})
const key = (value, modifiers = {}) => new KeyboardEvent('keydown', { key: value, cancelable: true, ...modifiers })

async function startAt(path, outcome) {
  await model.openImage(path)
  const started = wrapper.vm.start()
  await fake.frames.run()
  fake.cache.finishAll(outcome)
  await fake.frames.run()
  await started
}

beforeEach(async () => {
  vi.resetModules()
  fake.frames = fakeFrames()
  fake.logged = []
  fake.flips = []
  fake.handedDown = 0
  fake.cache = fakeCache({
    now: fake.frames.now,
    makeElement: (path) => Object.assign(document.createElement('img'), { title: path }),
  })
  vi.spyOn(globalThis.performance, 'now').mockImplementation(fake.frames.now)
  Object.defineProperty(globalThis.screen, 'width', { value: 1920, configurable: true })
  Object.defineProperty(globalThis.screen, 'height', { value: 1080, configurable: true })
  globalThis.devicePixelRatio = 1
  model = await import('../../folders/model.js')
  gamma = await import('../../images/gamma.js')
  ;({ settingsStore } = await import('../../lib/settings.js'))
  // The settings module is shared by every test of this file.
  Object.assign(settingsStore.flip, { back: 1, forward: 1 })
  Object.assign(settingsStore.hud, { information: false, caption: true })
  Object.assign(settingsStore.gamma, { key: 1.22, step: 0.2, wheel: 0.1, drag: 5, floor: 0.2 })
  settingsStore.zoom.drag = 100
  settingsStore.pan.step = -0.25
  DiamondTable = (await import('./DiamondTable.vue')).default
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.restoreAllMocks()
})

describe('the light table starts', () => {
  it('on the current picture, sized to the first diamond and centred', async () => {
    await mountTable()
    await startAt('/p/b.jpg', { natural: { x: 400, y: 300 } })
    expect(fake.logged).toContain('table: started')
    // (1920 + 1080) / 2 = 1500 shared by 400 x 300: 857.143 x 642.857.
    expect(card().style.width).toBe('857px')
    expect(card().style.height).toBe('643px')
    expect(card().style.transform).toBe('translate(372px, 79px)')
    expect(frameStyle().backgroundPosition).toBe('800px 400px')
    expect(card().style.visibility).toBe('')
    expect(shownImages().map((element) => element.title)).toEqual(['/p/b.jpg'])
    expect(card().firstChild.title).toBe('/p/b.jpg')
    expect(fake.cache.heldBy('DiamondTable')).toEqual(['/p/a.jpg', '/p/b.jpg', '/p/c.jpg'])
  })

  it('with the card hidden until the picture is on it', async () => {
    await mountTable()
    await model.openImage('/p/b.jpg')
    const started = wrapper.vm.start()
    await fake.frames.run()
    expect(card().style.visibility).toBe('hidden')
    fake.cache.finishAll()
    await fake.frames.run()
    await started
    expect(card().style.visibility).toBe('')
  })

  it('says when the folder holds no pictures, and shows nothing', async () => {
    await mountTable()
    await wrapper.vm.start()
    await wrapper.vm.onDrop('/q/none.jpg').catch(() => {})
    await fake.frames.run()
    expect(fake.logged).toContain('table: changing what it shows: No such file or directory (os error 2)')
    fake.disk = treeDisk({ files: ['/p/notes.txt'] })
    await wrapper.vm.onDrop('/p/notes.txt')
    expect(fake.logged).toContain('table: dropped /p/notes.txt')
    expect(fake.logged).toContain('table: no images in that folder')
    expect(shownImages()).toEqual([])
  })

  it('shows the placeholder on a 64 by 64 card for a picture that failed', async () => {
    await mountTable()
    settingsStore.hud.information = true
    await startAt('/p/a.jpg', { error: new Error('the engine could not decode it') })
    const [shown] = shownImages()
    expect(shown.src.startsWith('data:image/svg+xml;base64,')).toBe(true)
    // 64 x 64 at diamond 1500.
    expect([card().style.width, card().style.height]).toEqual(['750px', '750px'])
    expect(wrapper.find('.myInformation').text()).toMatch(/^could not be shown: the engine could not decode it\nGamma OFF · Smooth\n\/p\/a.jpg/)
    // With the information panel off, as at the factory, the caption says why.
    expect(wrapper.find('.myCaption').text()).toBe('/p/a.jpg\ncould not be shown: the engine could not decode it')
  })
})

describe('flipping', () => {
  it('forward keeps three pictures held, hides the one before and logs a flip row', async () => {
    await mountTable()
    await startAt('/p/a.jpg')
    expect(fake.cache.heldBy('DiamondTable')).toEqual(['/p/a.jpg', '/p/b.jpg'])
    wrapper.vm.onKey(key('PageDown'))
    await fake.frames.run()
    expect(model.currentImage.value).toBe('/p/b.jpg')
    expect(shownImages().map((element) => element.title)).toEqual(['/p/b.jpg'])
    // a is still in the window, so its element waits hidden in the card.
    expect([...card().querySelectorAll('.myImage')].map((element) => element.title).sort()).toEqual(['/p/a.jpg', '/p/b.jpg'])
    expect(fake.cache.heldBy('DiamondTable')).toEqual(['/p/a.jpg', '/p/b.jpg', '/p/c.jpg'])
    expect(fake.flips).toEqual([{ sequence: 1, index: 1, direction: 'fwd', hit: 'hit', store: 0, paint: 16, flip: 32, frames: 1, path: '/p/b.jpg' }])

    fake.cache.finish('/p/c.jpg')
    wrapper.vm.onKey(key('PageDown'))
    await fake.frames.run()
    expect(fake.cache.heldBy('DiamondTable')).toEqual(['/p/b.jpg', '/p/c.jpg', '/p/d.jpg'])
    expect(fake.cache.cacheTotals().count).toBe(3)
    // The frame interval was measured after the first flip: 16 ms.
    expect(fake.flips[1]).toMatchObject({ sequence: 2, index: 2, flip: 32, frames: 2 })
  })

  it('waits for a picture still loading and counts it a miss', async () => {
    await mountTable()
    await startAt('/p/a.jpg')
    wrapper.vm.onKey(key('PageDown'))
    await fake.frames.run()
    // c was held by that flip and is still loading.
    wrapper.vm.onKey(key('PageDown'))
    await fake.frames.run()
    expect(model.currentImage.value).toBe('/p/b.jpg')
    fake.frames.clock.t += 100
    fake.cache.finish('/p/c.jpg')
    await fake.frames.run()
    expect(model.currentImage.value).toBe('/p/c.jpg')
    expect(fake.flips.map(({ sequence, index, hit, store }) => [sequence, index, hit, store])).toEqual([
      [1, 1, 'hit', 0], [2, 2, 'miss', 100],
    ])
  })

  it('runs quick presses one after another, in order, up to the edge', async () => {
    await mountTable()
    await startAt('/p/c.jpg')
    for (let i = 0; i < 4; i += 1) wrapper.vm.onKey(key('ArrowRight', { ctrlKey: true }))
    for (let i = 0; i < 5; i += 1) {
      await fake.frames.run()
      fake.cache.finishAll()
    }
    expect(fake.flips.map(({ index }) => index)).toEqual([3, 4])
    expect(fake.logged.filter((line) => line === 'table: at the edge, no flip')).toHaveLength(2)
    expect(model.currentImage.value).toBe('/p/e.jpg')
  })

  it('says at the edge both ways in a folder of one picture', async () => {
    await mountTable({ files: ['/p/only.png'] })
    await startAt('/p/only.png')
    wrapper.vm.onKey(key('PageDown'))
    wrapper.vm.onKey(key('PageUp'))
    await fake.frames.run()
    expect(fake.logged.filter((line) => line === 'table: at the edge, no flip')).toHaveLength(2)
    expect(fake.flips).toEqual([])
  })

  it('by the wheel, which never scrolls the page', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    const towards = new WheelEvent('wheel', { deltaY: 120, cancelable: true })
    wrapper.element.dispatchEvent(towards)
    await fake.frames.run()
    expect(towards.defaultPrevented).toBe(true)
    expect(model.currentImage.value).toBe('/p/c.jpg')
    const away = new WheelEvent('wheel', { deltaY: -120, cancelable: true })
    wrapper.element.dispatchEvent(away)
    await fake.frames.run()
    expect(model.currentImage.value).toBe('/p/b.jpg')
    expect(fake.flips.map(({ direction }) => direction)).toEqual(['fwd', 'back'])
  })
})

describe('zooming, panning and the gamma', () => {
  it('a right drag zooms a notch per zoom.drag about the press, and back at the press the view is as it was', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    const before = [card().style.transform, card().style.width, card().style.height, frameStyle().backgroundPosition]
    const pointer = (type, y, extra = {}) => wrapper.element.dispatchEvent(
      new PointerEvent(type, { pointerId: 7, button: 2, buttons: 2, clientX: 300, clientY: y, ...extra }),
    )
    pointer('pointerdown', 500)
    pointer('pointermove', 400, { button: -1 })
    // 1500 x notch = 2201.7, about (300, 500): 1258.1 x 943.6.
    expect([card().style.width, card().style.height]).toEqual(['1258px', '944px'])
    pointer('pointermove', 500, { button: -1 })
    expect([card().style.transform, card().style.width, card().style.height, frameStyle().backgroundPosition]).toEqual(before)
    pointer('pointerup', 500)
    pointer('pointermove', 300, { button: -1 })
    expect(card().style.width).toBe(before[1])
  })

  it('a Shift right drag up by half the frame adds half of gamma.drag to the gamma at the press', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    settingsStore.gamma.drag = 5
    gamma.gammaValue.value = 1.22
    const pointer = (type, y) => wrapper.element.dispatchEvent(
      new PointerEvent(type, { pointerId: 3, button: type === 'pointerdown' ? 2 : -1, buttons: 2, clientX: 10, clientY: y, shiftKey: true }),
    )
    pointer('pointerdown', 700)
    pointer('pointermove', 500)
    pointer('pointermove', 300)
    expect(gamma.gammaValue.value).toBe(1.22 + 2.5)
    wrapper.element.dispatchEvent(new PointerEvent('pointercancel', { pointerId: 3 }))
    pointer('pointermove', 0)
    expect(gamma.gammaValue.value).toBe(1.22 + 2.5)
  })

  it('a left drag pans by the pointer\'s movement and writes only the styles that changed', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    const pointer = (type, x, y) => wrapper.element.dispatchEvent(
      new PointerEvent(type, { pointerId: 1, button: type === 'pointerdown' ? 0 : -1, buttons: 1, clientX: x, clientY: y }),
    )
    card().style.width = '1234px' // a size the table would never write again unless it changed
    pointer('pointerdown', 100, 100)
    pointer('pointermove', 110, 95)
    pointer('pointermove', 130, 95)
    expect(frameStyle().backgroundPosition).toBe('830px 395px')
    expect(card().style.transform).toBe('translate(402px, 74px)')
    expect(card().style.width).toBe('1234px')
  })

  it.each([
    ['+', '1258px'], ['=', '1258px'], ['-', '584px'], ['1', '400px'], ['6', '2400px'], [' ', '1371px'], ['f', '1067px'], ['w', '1600px'],
  ])('key %j sizes the card to %s wide', async (value, width) => {
    await mountTable()
    await startAt('/p/b.jpg')
    wrapper.vm.onKey(key(value))
    expect(card().style.width).toBe(width)
  })

  it('arrow keys move the view the way they point by a quarter of the shorter side', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    wrapper.vm.onKey(key('ArrowRight'))
    expect(frameStyle().backgroundPosition).toBe('600px 400px')
    wrapper.vm.onKey(key('ArrowUp'))
    expect(frameStyle().backgroundPosition).toBe('600px 600px')
  })

  it('Ctrl and the wheel zoom about the frame centre; Shift and the wheel step the gamma to its floor', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    wrapper.element.dispatchEvent(wheel({ deltaY: -1, ctrlKey: true }))
    expect(card().style.width).toBe('1258px')
    settingsStore.gamma.floor = 0.2
    gamma.gammaValue.value = 0.3
    for (let i = 0; i < 3; i += 1) wrapper.element.dispatchEvent(wheel({ deltaY: 1, shiftKey: true }))
    expect(gamma.gammaValue.value).toBe(0.2)
    await fake.frames.run()
    expect(fake.flips).toEqual([])
  })

  it('places the card exactly over a rectangle', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    wrapper.vm.cardAt({ x: 200, y: 100, width: 800, height: 600 })
    expect([card().style.transform, card().style.width, card().style.height]).toEqual(['translate(200px, 100px)', '800px', '600px'])
  })
})

describe('the pointer\'s clicks', () => {
  const press = (type, init) => wrapper.element.dispatchEvent(new (type.startsWith('pointer') ? PointerEvent : MouseEvent)(type, init))

  it('a double click goes back to the sheet, and its second press starts no drag', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    const before = frameStyle().backgroundPosition
    press('pointerdown', { pointerId: 1, button: 0, buttons: 1, clientX: 100, clientY: 100, detail: 0 })
    press('mousedown', { button: 0, buttons: 1, clientX: 100, clientY: 100, detail: 2 })
    press('pointermove', { pointerId: 1, button: -1, buttons: 1, clientX: 150, clientY: 150 })
    expect(frameStyle().backgroundPosition).toBe(before)
    wrapper.element.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))
    expect(wrapper.emitted('sheet')).toHaveLength(1)
  })

  it('counts the clicks in pointerdown when the web view does', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    press('pointerdown', { pointerId: 2, button: 2, buttons: 2, clientX: 100, clientY: 100, detail: 2 })
    press('mousedown', { button: 2, buttons: 2, clientX: 100, clientY: 100, detail: 2 })
    expect(fake.logged.filter((line) => line === 'table: pointer down, right double click')).toHaveLength(1)
    const before = card().style.width
    press('pointermove', { pointerId: 2, button: -1, buttons: 2, clientX: 100, clientY: 0 })
    expect(card().style.width).toBe(before)
  })

  it('suppresses the context menu', async () => {
    await mountTable()
    const menu = new MouseEvent('contextmenu', { cancelable: true, bubbles: true })
    wrapper.element.dispatchEvent(menu)
    expect(menu.defaultPrevented).toBe(true)
  })
})

describe('the panels', () => {
  it('i toggles the information panel and writes hud.information back', async () => {
    await mountTable()
    await startAt('/p/b.jpg', { natural: { x: 400, y: 300 } })
    expect(wrapper.find('.myInformation').exists()).toBe(false)
    wrapper.vm.onKey(key('i'))
    await flushPromises()
    expect(settingsStore.hud.information).toBe(true)
    expect(fake.handedDown).toBe(1)
    const lines = wrapper.find('.myInformation').text().split('\n')
    expect(lines.slice(0, 2)).toEqual(['zoom 2.143 css pixels per picture pixel, 2.143 backing', 'card 857 \u00d7 643 css pixels'])
    expect(lines).toContain('Gamma OFF \u00b7 Smooth')
    wrapper.vm.onKey(key('r'))
    gamma.gammaStep(0.2)
    await flushPromises()
    expect(wrapper.find('.myInformation').text()).toContain('Gamma 1.20 \u00b7 Rasterized')
    expect(wrapper.element.classList.contains('rasterized')).toBe(true)
    wrapper.vm.onKey(key('i'))
    await flushPromises()
    expect(settingsStore.hud.information).toBe(false)
    expect(wrapper.find('.myInformation').exists()).toBe(false)
  })

  it('shows the caption under the card when hud.caption is on', async () => {
    await mountTable()
    await startAt('/p/b.jpg', { natural: { x: 400, y: 300 } })
    await flushPromises()
    expect(wrapper.find('.myCaption').text()).toBe('/p/b.jpg\n1000 bytes \u00b7 400 \u00d7 300')
  })

  it('logs the keys that do nothing yet, and cancels Ctrl+s', async () => {
    await mountTable()
    await wrapper.vm.start()
    const save = key('s', { ctrlKey: true })
    wrapper.vm.onKey(save)
    wrapper.vm.onKey(key('q'))
    expect(save.defaultPrevented).toBe(true)
    expect(fake.logged).toEqual(['table: started', 'table: ctrl+s does nothing yet', 'table: q does nothing yet'])
  })
})

describe('the light table ends', () => {
  it('by releasing its window and its wheel', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    const frame = wrapper.element
    wrapper.unmount()
    wrapper = undefined
    expect(fake.cache.cacheTotals().count).toBe(0)
    frame.dispatchEvent(new WheelEvent('wheel', { deltaY: 1, cancelable: true }))
    await fake.frames.run()
    expect(fake.flips).toEqual([])
  })
})

describe('the picture on show', () => {
  // Runs the steps waiting now and answers one animation frame.
  async function oneFrame() {
    await flushPromises()
    fake.frames.clock.t += 16
    for (const resolve of fake.frames.pending.splice(0)) resolve(fake.frames.clock.t)
    await flushPromises()
  }
  const screensOf = (path) => fake.cache.screens.filter((screen) => screen.path === path)

  it('is told painted only once it has been on the screen for two frames', async () => {
    await mountTable()
    await model.openImage('/p/b.jpg')
    const started = wrapper.vm.start()
    await flushPromises()
    fake.cache.finishAll()
    for (let i = 0; i < 20 && shownImages().length === 0; i += 1) await oneFrame()
    expect(shownImages().map((element) => element.title)).toEqual(['/p/b.jpg'])
    expect(screensOf('/p/b.jpg')).toEqual([{ path: '/p/b.jpg', painted: 0, hidden: 0 }])
    await oneFrame()
    expect(screensOf('/p/b.jpg')[0].painted).toBe(0)
    await oneFrame()
    expect(screensOf('/p/b.jpg')[0].painted).toBe(1)
    await fake.frames.run()
    await started
  })

  it('leaves the screen once the next one is on it', async () => {
    await mountTable()
    await startAt('/p/a.jpg')
    wrapper.vm.onKey(key('PageDown'))
    await fake.frames.run()
    expect(screensOf('/p/a.jpg')).toEqual([{ path: '/p/a.jpg', painted: 1, hidden: 1 }])
    expect(screensOf('/p/b.jpg')).toEqual([{ path: '/p/b.jpg', painted: 1, hidden: 0 }])
    wrapper.unmount()
    wrapper = undefined
    expect(screensOf('/p/b.jpg')[0].hidden).toBe(1)
  })

  it('that animates leaves the screen at once when the next picture is still loading', async () => {
    await mountTable()
    await startAt('/p/a.jpg', { animated: true })
    wrapper.vm.onKey(key('PageDown'))
    await fake.frames.run()
    const [animation] = shownImages()
    expect(animation.title).toBe('/p/b.jpg')
    // c is loading: the animation goes before the table waits for it.
    wrapper.vm.onKey(key('PageDown'))
    await fake.frames.run()
    expect(animation.style.display).toBe('none')
    expect(shownImages()).toEqual([])
    expect(screensOf('/p/b.jpg')[0].hidden).toBe(1)
    fake.cache.finish('/p/c.jpg')
    await fake.frames.run()
    expect(shownImages().map((element) => element.title)).toEqual(['/p/c.jpg'])
    expect(screensOf('/p/b.jpg')[0].hidden).toBe(1)
  })

  it('that animates is told played once its frames have been on show for as long as they take once through', async () => {
    await mountTable()
    await model.openImage('/p/b.jpg')
    const started = wrapper.vm.start()
    await flushPromises()
    fake.cache.finishAll({ animated: true, play: 100 })
    for (let i = 0; i < 20 && screensOf('/p/b.jpg')[0]?.painted !== 1; i += 1) await oneFrame()
    expect(screensOf('/p/b.jpg')).toEqual([{ path: '/p/b.jpg', painted: 1, hidden: 0 }])
    // The play is timed from the frame after the paint: 100 ms is seven frames of 16 ms.
    for (let i = 0; i < 7; i += 1) await oneFrame()
    expect(screensOf('/p/b.jpg')[0].played).toBe(undefined)
    await oneFrame()
    expect(screensOf('/p/b.jpg')[0].played).toBe(1)
    await fake.frames.run()
    await started
  })

  it('that animates and leaves the screen before its frames have played through is never told played', async () => {
    await mountTable()
    await startAt('/p/a.jpg', { animated: true, play: 1000 })
    wrapper.vm.onKey(key('PageDown'))
    for (let i = 0; i < 20 && screensOf('/p/b.jpg')[0]?.painted !== 1; i += 1) await oneFrame()
    for (let i = 0; i < 10; i += 1) await oneFrame()
    // c is loading: the animation on b goes before the table waits for it.
    wrapper.vm.onKey(key('PageDown'))
    await fake.frames.run()
    expect(screensOf('/p/b.jpg')).toEqual([{ path: '/p/b.jpg', painted: 1, hidden: 1 }])
    fake.cache.finish('/p/c.jpg')
    await fake.frames.run()
    expect(screensOf('/p/c.jpg')).toEqual([{ path: '/p/c.jpg', painted: 1, hidden: 0 }])
  })

  it('that animates stays on the screen until a picture that is ready takes its place', async () => {
    await mountTable()
    await startAt('/p/a.jpg', { animated: true })
    fake.cache.finish('/p/b.jpg')
    await flushPromises()
    wrapper.vm.onKey(key('PageDown'))
    await flushPromises()
    expect(shownImages().map((element) => element.title)).toEqual(['/p/a.jpg'])
    await fake.frames.run()
    expect(shownImages().map((element) => element.title)).toEqual(['/p/b.jpg'])
  })

  it('drawn at a size is asked sharper at the card\'s size in device pixels as the zoom changes', async () => {
    globalThis.devicePixelRatio = 2
    await mountTable()
    await startAt('/p/b.jpg', { natural: { x: 400, y: 300 }, atSize: true })
    // The flip window holds its pictures at the plane's spread.
    expect(fake.cache.calls.filter(([what]) => what === 'hold').map(([, , , options]) => options.spread)).toEqual([3000, 3000, 3000])
    expect(fake.cache.sharpens.at(-1)).toEqual(['/p/b.jpg', 3000])
    wrapper.vm.onKey(key('+'))
    // 857 x 643 css pixels a notch up, snapped to device pixels: 1258 x 943.5.
    expect(fake.cache.sharpens.at(-1)).toEqual(['/p/b.jpg', (1258 + 943.5) * 2])
    wrapper.vm.onKey(key('-'))
    expect(fake.cache.sharpens.at(-1)).toEqual(['/p/b.jpg', (857 + 643) * 2])
  })

  it('that the engine decoded whole, or that failed, is never asked sharper', async () => {
    await mountTable()
    await startAt('/p/b.jpg')
    wrapper.vm.onKey(key('+'))
    wrapper.unmount()
    await mountTable()
    await startAt('/p/a.jpg', { error: 'thumbnail: /p/a.svg: took longer than 5 s to draw', atSize: true })
    wrapper.vm.onKey(key('+'))
    expect(fake.cache.sharpens).toEqual([])
  })
})
