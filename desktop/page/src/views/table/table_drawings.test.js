// @vitest-environment happy-dom
// Drawings and very large pictures on the light table, over the real image
// cache with an in-memory core: drawn by the core at the size the table shows
// them, and drawn again, sharper, as the zoom asks.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { holdCalls } from '../../images/testdata/picture_core.js'
import { freshCore } from './testdata/table_fakes.js'

const fake = vi.hoisted(() => ({ core: undefined, frames: undefined, logged: [] }))
vi.mock('../../bridge.js', async () => (await import('./testdata/table_fakes.js')).coreBridge(fake))
vi.mock('../../lib/platform.js', async (importOriginal) =>
  (await import('./testdata/table_fakes.js')).framedPlatform(fake, importOriginal),
)
vi.mock('../../lib/log.js', async (importOriginal) =>
  (await import('./testdata/table_fakes.js')).keptLog(fake, importOriginal),
)

const heavy = 'thumbnail: /p/c-heavy.svg: took longer than 5 s to draw'
const pictures = {
  '/p/a-map.svg': { width: 300, height: 200 },
  '/p/b-large.png': { width: 16384, height: 16384, png: true, size: 900_000 },
  '/p/c-heavy.svg': { width: 800, height: 600, failure: heavy },
}

let model
let settingsStore
let wrapper

beforeEach(async () => {
  freshCore(fake, pictures)
  Object.defineProperty(globalThis.screen, 'width', { value: 1920, configurable: true })
  Object.defineProperty(globalThis.screen, 'height', { value: 1080, configurable: true })
  globalThis.devicePixelRatio = 1
  model = await import('../../folders/model.js')
  ;({ settingsStore } = await import('../../lib/settings.js'))
  Object.assign(settingsStore.flip, { back: 0, forward: 0 })
  settingsStore.hud.information = true
  const DiamondTable = (await import('./DiamondTable.vue')).default
  wrapper = mount(DiamondTable, { attachTo: document.body })
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
})

const card = () => wrapper.find('.myCard').element
const shown = () => [...card().querySelectorAll('.myImage')].find((element) => element.style.display === 'block')
const key = (value) => new KeyboardEvent('keydown', { key: value, cancelable: true })
const pixels = (element) => [element.width, element.height]

async function showOnTable(path) {
  await model.openImage(path)
  const started = wrapper.vm.start()
  await fake.frames.until(() => shown())
  await started
}

describe('a drawing on the light table', () => {
  it('is drawn at the card\'s size, and drawn again sharper when zoomed in, never when zoomed out', async () => {
    await showOnTable('/p/a-map.svg')
    // The first diamond, (1920 + 1080) / 2 = 1500, shared by 300 x 200: 900 x 600.
    expect(shown().tagName).toBe('CANVAS')
    expect(pixels(shown())).toEqual([900, 600])
    const first = shown()
    for (let notch = 0; notch < 4; notch += 1) wrapper.vm.onKey(key('+'))
    await fake.frames.until(() => shown() !== first && shown().width > 900)
    // Four notches, 1500 x 10^(4/6) = 6962.4: the card's 4177 x 2785 css pixels.
    await fake.frames.until(() => shown().width === 4177)
    expect(pixels(shown())).toEqual([4177, 2785])
    expect([first.width, first.height, first.isConnected]).toEqual([0, 0, false])
    const draws = fake.core.count('thumbnail_render') + fake.core.count('thumbnail_natural')
    for (let notch = 0; notch < 4; notch += 1) wrapper.vm.onKey(key('-'))
    await fake.frames.run()
    expect(fake.core.count('thumbnail_render') + fake.core.count('thumbnail_natural')).toBe(draws)
    expect(pixels(shown())).toEqual([4177, 2785])
    expect(wrapper.find('.myInformation').text()).toContain('store 1 pictures, 0 bytes of files + ')
  })

  it('keeps showing what it has while a sharper drawing is made', async () => {
    await showOnTable('/p/a-map.svg')
    const draws = holdCalls(fake.core, 'thumbnail_natural')
    const first = shown()
    wrapper.vm.onKey(key('+'))
    await fake.frames.until(() => draws.length === 1)
    expect(shown()).toBe(first)
    draws[0].open()
    await fake.frames.until(() => shown() !== first)
    expect(shown().width).toBeGreaterThan(900)
  })

  it('that the core cannot draw shows the error picture and its reason', async () => {
    await showOnTable('/p/c-heavy.svg')
    expect(shown().getAttribute('src')).toMatch(/^data:image\/svg\+xml/)
    expect(wrapper.find('.myInformation').text().split('\n')[0]).toBe(`could not be shown: ${heavy}`)
  })
})

describe('a picture too large for the engine on the light table', () => {
  it('is drawn by the core at the card\'s size, never handed to the engine as a whole', async () => {
    await showOnTable('/p/b-large.png')
    expect(shown().tagName).toBe('CANVAS')
    expect(pixels(shown())).toEqual([750, 750])
    expect(wrapper.find('.myCaption').text()).toContain('16384 \u00d7 16384')
    // 1 css pixel a picture pixel asks for all of it: the page holds at most 8192 by 8192.
    wrapper.vm.onKey(key('1'))
    await fake.frames.until(() => shown().width === 8192)
    expect(pixels(shown())).toEqual([8192, 8192])
  })
})
