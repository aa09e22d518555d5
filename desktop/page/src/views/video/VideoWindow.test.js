// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'

const shell = vi.hoisted(() => ({ calls: [], listeners: {}, states: {} }))
vi.mock('../../bridge.js', () => {
  const op = (name, answer = () => null) => async (...args) => {
    shell.calls.push(name)
    return answer(...args)
  }
  const on = (event) => (handler) => {
    shell.listeners[event] = handler
    return () => { delete shell.listeners[event] }
  }
  return {
    invoke: async (name) => { shell.calls.push(name); return null },
    listen: (event, handler) => on(event)(handler),
    onWindowFocus: on('focus'),
    onWindowResized: on('resized'),
    windowCurrentMonitor: op('current monitor', () => null),
    windowShow: op('show'),
    windowHide: op('hide'),
    windowClose: op('close'),
    windowMinimize: op('minimize'),
    windowToggleMaximize: op('toggle maximize'),
    windowSetDecorations: op('decorations'),
    windowSetTitle: op('title'),
    windowSetTheme: op('theme'),
    windowStates: op('states', () => ({ maximized: false, fullscreen: false, focused: true, ...shell.states })),
    webviewSetFocus: op('focus web view'),
    pageListens: () => shell.calls.push('page listens'),
    homeFolder: async () => '/home/me',
    windowLabel: () => 'window-1',
  }
})
vi.mock('../../lib/settings.js', () => ({ settingsStore: { log: { record: false }, font: { faces: 'system' }, appearance: { mode: 'system' } }, settingsLoad: async () => [] }))

const { default: VideoWindow } = await import('./VideoWindow.vue')

let wrapper
beforeEach(() => {
  Object.assign(shell, { calls: [], listeners: {}, states: {} })
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
})

const labels = () => wrapper.findAll('button').map((b) => b.attributes('aria-label'))

describe('the video window', () => {
  it('shows the spaced-out name and three caption buttons out of the Tab order', async () => {
    wrapper = mount(VideoWindow, { attachTo: document.body })
    await flushPromises()
    expect(wrapper.find('.caption').text()).toBe('V A M U V I D E O')
    expect(labels()).toEqual(['Minimize', 'Maximize', 'Close'])
    expect(wrapper.findAll('button').map((b) => b.attributes('tabindex'))).toEqual(['-1', '-1', '-1'])
    expect(wrapper.findAll('button svg').map((svg) => svg.classes().find((c) => c.startsWith('lucide-')))).toEqual(
      ['lucide-minus', 'lucide-square', 'lucide-x'])
    expect(wrapper.classes()).toContain('myMono')
  })

  it('shows its file, a maximized window\'s restore button, and no buttons in full screen', async () => {
    wrapper = mount(VideoWindow, { props: { path: '/home/me/Videos/a.mkv' }, attachTo: document.body })
    await flushPromises()
    expect(wrapper.find('.caption').text()).toBe('/home/me/Videos/a.mkv')
    shell.states = { maximized: true }
    await shell.listeners.resized({ width: 1920, height: 1040 })
    await flushPromises()
    expect(labels()).toEqual(['Minimize', 'Restore', 'Close'])
    expect(wrapper.findAll('button')[1].find('svg').classes()).toContain('lucide-copy')
    await wrapper.find('.stage').trigger('dblclick')
    await flushPromises()
    expect(wrapper.findAll('button')).toHaveLength(0)
    expect(shell.calls).toContain('window_fullscreen_enter')
  })

  it('dims its buttons without the focus, answers keys on the page, and keeps its own context menu away', async () => {
    wrapper = mount(VideoWindow, { attachTo: document.body })
    await flushPromises()
    await shell.listeners.focus(false)
    await flushPromises()
    expect(wrapper.classes()).toContain('unfocused')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'v' }))
    await flushPromises()
    expect(shell.calls.filter((c) => c === 'window_new')).toHaveLength(1)
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
    wrapper.element.dispatchEvent(menu)
    expect(menu.defaultPrevented).toBe(true)
    wrapper.unmount()
    wrapper = undefined
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'v' }))
    await flushPromises()
    expect(shell.calls.filter((c) => c === 'window_new')).toHaveLength(1)
    expect(shell.listeners).toEqual({})
  })

  it('a press on a caption button that moves drags nothing', async () => {
    wrapper = mount(VideoWindow, { attachTo: document.body })
    await flushPromises()
    await wrapper.find('button').trigger('mousedown', { button: 0, clientX: 700, clientY: 10 })
    await wrapper.trigger('mousemove', { clientX: 650, clientY: 40 })
    await wrapper.find('button').trigger('dblclick')
    await flushPromises()
    expect(shell.calls).not.toContain('window_drag')
    expect(shell.calls).not.toContain('window_fullscreen_enter')
    await wrapper.trigger('mousedown', { button: 0, clientX: 100, clientY: 100 })
    await wrapper.trigger('mousemove', { clientX: 100, clientY: 104 })
    await flushPromises()
    expect(shell.calls.filter((c) => c === 'window_drag')).toHaveLength(1)
  })
})
