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
