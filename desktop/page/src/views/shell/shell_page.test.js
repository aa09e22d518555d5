// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { fakeWindow } from './testdata/fake_window.js'

vi.mock('../../lib/log.js', async (importOriginal) => ({ ...(await importOriginal()), logStart: () => {}, logLine: () => {} }))

const { default: Shell } = await import('./Shell.vue')
const { gammaValue } = await import('../../images/gamma.js')

let wrapper
let fake

const settle = async () => {
  for (let i = 0; i < 10; i += 1) await new Promise((resolve) => setTimeout(resolve, 0))
}

async function mountShell(opened = []) {
  wrapper = mount(Shell, { props: { opened }, attachTo: document.body })
  await settle()
  return wrapper
}

const shownViews = () => wrapper.findAll('.myView').filter((view) => view.element.style.display !== 'none').map((view) => view.attributes('data-view'))

beforeEach(() => {
  fake = fakeWindow([])
  fake.answers.window_fullscreen_enter = () => wrapper.vm.shell.onPageResize()
  fake.answers.window_fullscreen_leave = () => wrapper.vm.shell.onPageResize()
  window.vamu = fake.vamu
  gammaValue.value = 1
})

afterEach(() => {
  wrapper?.unmount()
  document.documentElement.style.removeProperty('--gamma-filter')
})

describe('the shell on the page', () => {
  it('shows the sheet, keeps the table mounted but hidden, and lays the help panel over them', async () => {
    await mountShell()
    expect(shownViews()).toEqual(['Sheet'])
    expect(wrapper.find('[data-view="Table"] .myTable').exists()).toBe(true)
    expect(wrapper.find('[data-view="Inventory"]').exists()).toBe(false)
    expect(wrapper.find('.myHelpText').text()).toContain('[H]elp')
    expect(fake.calls.map(([name]) => name)).toContain('window.show')
  })

  it('builds the inventory view when shown and discards it when left', async () => {
    await mountShell()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 't' }))
    await settle()
    expect(shownViews()).toEqual(['Inventory'])
    expect(wrapper.find('[data-view="Inventory"] .inventoryPanel .heading').text()).toBe('Vamu Inventory')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 't' }))
    await settle()
    expect(wrapper.find('[data-view="Inventory"]').exists()).toBe(false)
    expect(shownViews()).toEqual(['Sheet'])
  })

  it('hides the help panel over the preview', async () => {
    await mountShell(['/p/a.jpg'])
    expect(shownViews()).toEqual(['Table'])
    expect(wrapper.find('[data-view="Table"] .myPreview').exists()).toBe(true)
    expect(wrapper.find('.myHelpText').exists()).toBe(false)
  })

  it('points --gamma-filter at a freshly written filter on every change', async () => {
    await mountShell()
    gammaValue.value = 2
    await nextTick()
    const style = document.documentElement.style
    expect(style.getPropertyValue('--gamma-filter')).toBe('url(#gammaFilter1)')
    expect(document.querySelector('#gammaFilter1 [type="gamma"]').getAttribute('exponent')).toBe('0.5')
    gammaValue.value = 1
    await nextTick()
    expect(style.getPropertyValue('--gamma-filter')).toBe('')
  })
})

describe('a developer table', () => {
  let log
  const settingsFile = (text) => () => new TextEncoder().encode(text).buffer
  const showTheTable = async () => {
    fake.emit('menu', 'menu-fullscreen')
    await settle()
  }
  const drop = () => fake.emit('window:drop', { paths: ['/p/a.png'] })
  const typeF = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'f' }))
  const nothing = () => {}

  beforeEach(() => {
    log = vi.spyOn(console, 'log').mockImplementation(() => {})
    fake.answers.disk_readdir = []
  })

  afterEach(() => {
    log.mockRestore()
    window.happyDOM.setWindowSize({ width: 1024, height: 768 })
  })

  // Each table with its root element, an input from the window, and the
  // first words of the console line that shows it heard it (or started).
  it.each([
    ['Comic', '.myComic', nothing, 'comic table: started'],
    ['Flip', '.myFlip', drop, 'on dropped path "/p/a.png"'],
    ['Lens', '.myLens', drop, 'dropped path "/p/a.png"'],
    ['List', '.myList', nothing, 'measuring the screen'],
    ['Space', '.mySpace', typeF, 'my key F'],
  ])('%s is made when the Table view shows it and hears the window only while shown', async (name, root, hear, heard) => {
    fake.answers.disk_read = settingsFile(`[view]\ntable = "${name}"\n`)
    const heardIt = async () => {
      hear()
      await settle()
      return log.mock.calls.some(([line]) => String(line).startsWith(heard))
    }
    await mountShell()
    expect(shownViews()).toEqual(['Sheet'])
    expect(wrapper.find(root).exists()).toBe(false)
    expect(await heardIt()).toBe(false)

    await showTheTable()
    expect(shownViews()).toEqual(['Table'])
    expect(wrapper.find(root).exists()).toBe(true)
    expect(await heardIt()).toBe(true)

    await showTheTable()
    expect(shownViews()).toEqual(['Sheet'])
    expect(wrapper.find(root).exists()).toBe(false)
    log.mockClear()
    expect(await heardIt()).toBe(false)
  })

  it('gives the card-on-a-plane the placed window and its full-screen requests to the shell', async () => {
    fake.answers.disk_read = settingsFile('[view]\ntable = "Space"\n')
    window.happyDOM.setWindowSize({ width: 800, height: 600 })
    fake.answers.window_fullscreen_enter = () => {
      window.happyDOM.setWindowSize({ width: 1920, height: 1080 })
      wrapper.vm.shell.onPageResize()
    }
    await mountShell()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await settle()
    expect(fake.argumentsOf('window_fullscreen_leave')).toHaveLength(0)

    await showTheTable()
    const card = wrapper.find('.mySpaceCard').element.style
    expect(parseFloat(card.left) + parseFloat(card.width) / 2).toBeCloseTo(960)
    expect(parseFloat(card.top) + parseFloat(card.height) / 2).toBeCloseTo(540)

    const { state } = wrapper.vm.shell
    await wrapper.find('.mySpace').trigger('dblclick')
    await settle()
    expect(state.fullscreen).toBe(false)
    expect(fake.argumentsOf('window_fullscreen_leave')).toHaveLength(1)
    await wrapper.find('.mySpace').trigger('dblclick')
    await settle()
    expect(state.fullscreen).toBe(true)
    expect(fake.argumentsOf('window_fullscreen_enter')).toHaveLength(2)
  })
})
