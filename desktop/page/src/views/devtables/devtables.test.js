// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { fakeWindow } from '../shell/testdata/fake_window.js'
import MyLens from './MyLens.vue'
import MyList from './MyList.vue'
import MySpace from './MySpace.vue'
import MyFlip from './MyFlip.vue'

let fake
let log

const settle = async () => {
  for (let i = 0; i < 10; i += 1) await new Promise((resolve) => setTimeout(resolve, 0))
}

beforeEach(() => {
  fake = fakeWindow([])
  window.vamu = fake.vamu
  log = vi.spyOn(console, 'log').mockImplementation(() => {})
})

afterEach(() => log.mockRestore())

describe('the lens bench', () => {
  it('invites a drop, then shows the dropped file unfiltered at gamma 1', async () => {
    const lens = mount(MyLens)
    await settle()
    expect(lens.find('.myLensWelcome').element.textContent)
      .toBe(' Zezoze5 - io module, FileReader, Blob, img tag, SVG gamma filter option, CSS pixelated option ')
    fake.answers.disk_read = () => new Uint8Array([1, 2, 3]).buffer
    fake.emit('window:drop', { paths: ['/p/a.gif', '/p/b.gif'] })
    await settle()
    expect(log).toHaveBeenCalledWith('dropped path "/p/a.gif"')
    const image = lens.find('.myLensImage')
    expect(image.attributes('src')).toBe('data:image/png;base64,AQID')
    expect(image.element.style.filter).toBe('none')
    expect(lens.find('#my-gamma feFuncR').attributes('exponent')).toBe('1')
    lens.unmount()
  })
})

describe('the screen bench', () => {
  it('shows and logs what the page, the shell and the core measure', async () => {
    fake.answers['window.scale_factor'] = 1
    fake.answers.panel_resolution = { x: 1920, y: 1080 }
    const list = mount(MyList)
    await settle()
    expect(list.text()).toMatch(/^measuring the screen\n\n/)
    expect(list.text()).toContain('1920 × 1080  the shell')
    expect(log).toHaveBeenCalledWith(list.text())
    list.unmount()
  })
})

describe('the space bench', () => {
  it('zooms on + and stops listening once it is gone', async () => {
    const space = mount(MySpace, { attachTo: document.body })
    const width = () => parseFloat(space.find('.mySpaceCard').element.style.width)
    const before = width()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: '+' }))
    await settle()
    expect(width() / before).toBeCloseTo(1.25)
    const save = new KeyboardEvent('keydown', { key: 's', ctrlKey: true, cancelable: true })
    window.dispatchEvent(save)
    expect(save.defaultPrevented).toBe(true)
    expect(log).toHaveBeenCalledWith('my key Ctrl+S')
    space.unmount()
    log.mockClear()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'f' }))
    expect(log).not.toHaveBeenCalled()
  })
})

describe('the space bench and full screen', () => {
  it('asks to leave on Escape and to toggle on a double click, switching nothing itself', async () => {
    const space = mount(MySpace, { attachTo: document.body })
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await space.find('.mySpace').trigger('dblclick')
    await settle()
    expect(space.emitted('fullscreen')).toEqual([[false], []])
    expect(fake.calls.map(([name]) => name).filter((name) => /fullscreen|states/.test(name))).toEqual([])
    space.unmount()
  })
})

describe('the flip bench', () => {
  it('says it started and stops listening for drops once it is gone', async () => {
    const flip = mount(MyFlip)
    await settle()
    expect(log).toHaveBeenCalledWith('on start - once on startup, component loaded')
    flip.unmount()
    log.mockClear()
    fake.emit('window:drop', { paths: ['/p/a.jpg'] })
    await settle()
    expect(log).not.toHaveBeenCalled()
  })
})
