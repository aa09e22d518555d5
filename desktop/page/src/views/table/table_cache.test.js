// @vitest-environment happy-dom
// The tables over the real image cache, with an in-memory core and engine.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { freshCore } from './testdata/table_fakes.js'

const fake = vi.hoisted(() => ({ core: undefined, frames: undefined, logged: [] }))
vi.mock('../../bridge.js', async () => (await import('./testdata/table_fakes.js')).coreBridge(fake))
vi.mock('../../lib/platform.js', async (importOriginal) =>
  (await import('./testdata/table_fakes.js')).framedPlatform(fake, importOriginal),
)
vi.mock('../../lib/log.js', async (importOriginal) =>
  (await import('./testdata/table_fakes.js')).keptLog(fake, importOriginal),
)

const names = ['a', 'b', 'c', 'd', 'e', 'f']
const pictures = Object.fromEntries(names.map((name, i) => [`/p/${name}.jpg`, { width: 400 + i, height: 300, size: 2000 }]))
pictures['/p/g.jpg'] = { width: 640, height: 480, damaged: true }
pictures['/p/h-cut.jpg'] = { width: 2000, height: 1500, blank: true, failure: 'thumbnail: /p/h-cut.jpg: the pixel data ends early (0x88982F60)' }
// The core draws drawings on Linux, and refuses one past its limits.
const hugeDrawing = 'thumbnail: /p/i-huge.svg: too large to draw, 5120 KB: drawings are drawn up to 4 MB'
pictures['/p/i-huge.svg'] = { width: 1000, height: 1000, size: 5 * 1024 * 1024, failure: hugeDrawing }
pictures['/p/j-cut.jpg'] = { width: 1200, height: 900, blank: true }

let cache
let model
let settingsStore
let wrapper

beforeEach(async () => {
  freshCore(fake, pictures)
  cache = await import('../../images/cache.js')
  model = await import('../../folders/model.js')
  ;({ settingsStore } = await import('../../lib/settings.js'))
  Object.assign(settingsStore.flip, { back: 1, forward: 1 })
  settingsStore.hud.information = true
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
})

const card = () => wrapper.find('.myCard').element
const cardImages = () => [...card().querySelectorAll('.myImage')]
const shownSource = () => cardImages().find((element) => element.style.display === 'block')?.getAttribute('src')

describe('the light table over the image cache', () => {
  it('flipping forward keeps exactly three pictures loaded, and the cache takes the others out of the card', async () => {
    const DiamondTable = (await import('./DiamondTable.vue')).default
    wrapper = mount(DiamondTable, { attachTo: document.body })
    await model.openImage('/p/a.jpg')
    const started = wrapper.vm.start()
    await fake.frames.until(() => cache.cacheTotals().count === 2 && shownSource())
    await started
    for (let index = 1; index < 5; index += 1) {
      wrapper.vm.onKey(new KeyboardEvent('keydown', { key: 'PageDown' }))
      const pixels = [index - 1, index, index + 1].reduce((sum, i) => sum + (400 + i) * 300 * 4, 0)
      await fake.frames.until(() => model.currentIndex() === index && cache.cacheTotals().pixels === pixels && shownSource())
      expect(cache.cacheTotals().count).toBe(3)
      // The one before waits hidden; the one before that left with its picture.
      expect(cardImages()).toHaveLength(2)
    }
    expect(fake.core.count('disk_read')).toBe(6)
    wrapper.unmount()
    wrapper = undefined
    expect(cache.cacheTotals()).toEqual({ count: 0, blobs: 0, pixels: 0 })
  })

  it('shows the placeholder for a picture the engine cannot decode, and says why', async () => {
    const DiamondTable = (await import('./DiamondTable.vue')).default
    wrapper = mount(DiamondTable, { attachTo: document.body })
    await model.openImage('/p/g.jpg')
    const started = wrapper.vm.start()
    await fake.frames.until(() => shownSource()?.startsWith('data:image/svg+xml'))
    await started
    expect(wrapper.find('.myInformation').text()).toMatch(/^could not be shown: EncodingError: the source image cannot be decoded\n/)
  })

  // The page reads the photograph's bytes for the engine; of the drawing it reads nothing, not even its size.
  it.each([
    ['/p/h-cut.jpg', 'the engine drew nothing of it (thumbnail: /p/h-cut.jpg: the pixel data ends early (0x88982F60))', 1],
    ['/p/i-huge.svg', hugeDrawing, 0],
  ])('shows %s as the placeholder on a 64 by 64 card, not as a picture of its size', async (path, reason, reads) => {
    const DiamondTable = (await import('./DiamondTable.vue')).default
    wrapper = mount(DiamondTable, { attachTo: document.body })
    await model.openImage(path)
    const started = wrapper.vm.start()
    await fake.frames.until(() => shownSource()?.startsWith('data:image/svg+xml'))
    await started
    const information = wrapper.find('.myInformation').text()
    expect(information.split('\n')[0]).toBe(`could not be shown: ${reason}`)
    expect(information).not.toContain('\u00d7')
    expect(wrapper.find('.myCaption').text()).not.toContain('\u00d7')
    expect(card().style.width).toMatch(/^\d+px$/)
    expect(card().style.height).toBe(card().style.width)
    expect(fake.core.calls.filter((call) => ['disk_read', 'disk_stat'].includes(call.name) && call.path === path)).toHaveLength(reads)
  })

  it('shows a photograph cut short, of which the engine drew nothing, in the core\'s pixels at its own size', async () => {
    const DiamondTable = (await import('./DiamondTable.vue')).default
    wrapper = mount(DiamondTable, { attachTo: document.body })
    await model.openImage('/p/j-cut.jpg')
    const started = wrapper.vm.start()
    const shown = () => cardImages().find((element) => element.style.display === 'block')
    await fake.frames.until(() => shown()?.tagName === 'CANVAS')
    await started
    expect([shown().width, shown().height]).toEqual([1200, 900])
    expect(shown().getContext('2d').getImageData(0, 0, 1, 1).data[3]).toBe(255)
    expect(wrapper.find('.myCaption').text()).toContain('1200 \u00d7 900')
    expect(wrapper.find('.myInformation').text()).not.toContain('could not be shown')
    expect(fake.core.calls.filter((call) => call.name === 'thumbnail_natural').map((call) => call.path)).toEqual(['/p/j-cut.jpg'])
  })

  it('a preview handed to the table keeps its picture loaded once, under the table and the shell', async () => {
    const PreviewTable = (await import('./PreviewTable.vue')).default
    const preview = mount(PreviewTable, { attachTo: document.body })
    await preview.vm.onDrop('/p/b.jpg')
    expect(preview.vm.natural()).toEqual({ x: 401, y: 300 })
    // What the shell does on a click of the preview: hold, swap tables, drop.
    cache.cacheHold('/p/b.jpg', 'Shell')
    preview.unmount()
    const DiamondTable = (await import('./DiamondTable.vue')).default
    wrapper = mount(DiamondTable, { attachTo: document.body })
    await wrapper.vm.start()
    const dropped = wrapper.vm.onDrop('/p/b.jpg')
    await fake.frames.until(() => shownSource())
    await dropped
    cache.cacheRelease('/p/b.jpg', 'Shell')
    expect(fake.core.count('disk_read')).toBe(3)
    expect(fake.core.calls.filter((call) => call.name === 'disk_read' && call.path === '/p/b.jpg')).toHaveLength(1)
  })
})
