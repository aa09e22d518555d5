// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { fakeCache } from './testdata/fake_cache.js'
import { fakeFrames } from './testdata/table_fakes.js'

const fake = vi.hoisted(() => ({ cache: undefined, frames: undefined, logged: [] }))

vi.mock('../../bridge.js', () => ({ invoke: async () => null, homeFolder: async () => '/home/ada', windowLabel: () => 'window-1' }))
vi.mock('../../images/cache.js', () => ({
  cacheHold: (...args) => fake.cache.cacheHold(...args),
  cacheRelease: (...args) => fake.cache.cacheRelease(...args),
  cacheOnScreen: (...args) => fake.cache.cacheOnScreen(...args),
  cacheSharpen: (...args) => fake.cache.cacheSharpen(...args),
  cacheTotals: () => fake.cache.cacheTotals(),
}))
vi.mock('../../lib/platform.js', async (importOriginal) => ({
  ...(await importOriginal()),
  nextFrame: () => fake.frames.nextFrame(),
}))
vi.mock('../../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logLine: (text) => fake.logged.push(text),
}))

let PreviewTable
let wrapper
beforeEach(async () => {
  fake.logged = []
  fake.frames = fakeFrames()
  fake.cache = fakeCache({ makeElement: (path) => Object.assign(document.createElement('img'), { title: path }) })
  PreviewTable = (await import('./PreviewTable.vue')).default
  wrapper = mount(PreviewTable, { attachTo: document.body })
})

afterEach(() => {
  wrapper?.unmount()
})

const children = () => [...wrapper.element.children].map((element) => element.title)

describe('the preview', () => {
  it('shows a dropped picture as the frame\'s only child, and hands it to the table on a click', async () => {
    const shown = wrapper.vm.onDrop('/p/a.jpg')
    expect(wrapper.vm.natural()).toBe(false)
    fake.cache.finish('/p/a.jpg', { natural: { x: 640, y: 480 } })
    await shown
    expect(children()).toEqual(['/p/a.jpg'])
    expect(wrapper.element.firstChild.classList.contains('myImage')).toBe(true)
    expect(wrapper.vm.natural()).toEqual({ x: 640, y: 480 })
    expect(fake.cache.holders('/p/a.jpg')).toEqual({ PreviewTable: 1 })
    await wrapper.trigger('click')
    expect(wrapper.emitted('expand')).toEqual([['/p/a.jpg']])
  })

  it('releases the picture before once the next one is shown', async () => {
    const first = wrapper.vm.onDrop('/p/a.jpg')
    fake.cache.finish('/p/a.jpg')
    await first
    const second = wrapper.vm.onDrop('/p/b.jpg')
    await flushPromises()
    expect(fake.cache.holders('/p/a.jpg')).toEqual({ PreviewTable: 1 })
    fake.cache.finish('/p/b.jpg')
    await second
    expect(fake.cache.records.has('/p/a.jpg')).toBe(false)
    expect(children()).toEqual(['/p/b.jpg'])
  })

  it('keeps the newest drop when an older one finishes after it', async () => {
    const older = wrapper.vm.onDrop('/p/slow.jpg')
    const newer = wrapper.vm.onDrop('/p/quick.jpg')
    fake.cache.finish('/p/quick.jpg')
    await newer
    fake.cache.finish('/p/slow.jpg')
    await older
    expect(children()).toEqual(['/p/quick.jpg'])
    expect(fake.cache.heldBy('PreviewTable')).toEqual(['/p/quick.jpg'])
  })

  // A window opened with a picture that cannot be drawn once showed a blank
  // window without a word.
  it('shows the error picture with the reason in place of the picture, and logs it', async () => {
    const good = wrapper.vm.onDrop('/p/a.jpg')
    fake.cache.finish('/p/a.jpg')
    await good
    const bad = wrapper.vm.onDrop('/p/g-damaged.jpg')
    fake.cache.finish('/p/g-damaged.jpg', { error: new Error('the engine could not decode it') })
    await bad
    expect(fake.logged).toEqual(['preview: could not show /p/g-damaged.jpg, the engine could not decode it'])
    const failure = wrapper.find('.myPreviewFailure')
    expect(wrapper.element.children).toHaveLength(1)
    expect(failure.find('img').attributes('src')).toMatch(/^data:image\/svg\+xml;base64,/)
    expect(failure.find('p').text()).toBe('could not be shown: the engine could not decode it')
    expect(wrapper.vm.natural()).toBe(false)
    expect(fake.cache.heldBy('PreviewTable')).toEqual(['/p/g-damaged.jpg'])

    const again = wrapper.vm.onDrop('/p/b.jpg')
    fake.cache.finish('/p/b.jpg')
    await again
    expect(children()).toEqual(['/p/b.jpg'])
  })

  it('asks to close when the focus leaves after it had it, not before', () => {
    wrapper.vm.onFocus(false)
    expect(wrapper.emitted('close')).toBeUndefined()
    wrapper.vm.onFocus(true)
    wrapper.vm.onFocus(false)
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('emits nothing for a click with no picture, and suppresses the context menu', async () => {
    await wrapper.trigger('click')
    expect(wrapper.emitted('expand')).toBeUndefined()
    const menu = new MouseEvent('contextmenu', { cancelable: true, bubbles: true })
    wrapper.element.dispatchEvent(menu)
    expect(menu.defaultPrevented).toBe(true)
  })

  it('releases its picture when it is discarded, and one that finishes loading afterwards', async () => {
    const shown = wrapper.vm.onDrop('/p/a.jpg')
    fake.cache.finish('/p/a.jpg')
    await shown
    const late = wrapper.vm.onDrop('/p/b.jpg')
    wrapper.unmount()
    wrapper = undefined
    fake.cache.finish('/p/b.jpg')
    await late
    expect(fake.cache.cacheTotals().count).toBe(0)
  })
})

describe('the preview\'s picture on the screen', () => {
  it('is told painted two frames after it shows, and leaves the screen with the next drop', async () => {
    const first = wrapper.vm.onDrop('/p/a.jpg')
    fake.cache.finish('/p/a.jpg')
    await first
    expect(fake.cache.screens).toEqual([{ path: '/p/a.jpg', painted: 0, hidden: 0 }])
    await fake.frames.run()
    expect(fake.cache.screens).toEqual([{ path: '/p/a.jpg', painted: 1, hidden: 0 }])
    const second = wrapper.vm.onDrop('/p/b.jpg')
    fake.cache.finish('/p/b.jpg')
    await second
    expect(fake.cache.screens[0]).toEqual({ path: '/p/a.jpg', painted: 1, hidden: 1 })
    wrapper.unmount()
    wrapper = undefined
    expect(fake.cache.screens[1]).toMatchObject({ path: '/p/b.jpg', hidden: 1 })
  })

  it('drawn at a size is asked sharper at the size the window shows it whole', async () => {
    Object.defineProperty(wrapper.element, 'clientWidth', { value: 800, configurable: true })
    Object.defineProperty(wrapper.element, 'clientHeight', { value: 400, configurable: true })
    globalThis.devicePixelRatio = 2
    const shown = wrapper.vm.onDrop('/p/a.svg')
    fake.cache.finish('/p/a.svg', { natural: { x: 300, y: 300 }, atSize: true })
    await shown
    // 300 x 300 shown whole in 800 x 400: 400 x 400 css pixels, at 2 device pixels each.
    expect(fake.cache.sharpens).toEqual([['/p/a.svg', 1600]])
    globalThis.devicePixelRatio = 1
  })

  it('that the engine decoded whole is never asked sharper', async () => {
    Object.defineProperty(wrapper.element, 'clientWidth', { value: 800, configurable: true })
    Object.defineProperty(wrapper.element, 'clientHeight', { value: 400, configurable: true })
    const shown = wrapper.vm.onDrop('/p/a.jpg')
    fake.cache.finish('/p/a.jpg')
    await shown
    expect(fake.cache.sharpens).toEqual([])
  })
})
