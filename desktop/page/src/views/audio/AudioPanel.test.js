// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'

const core = vi.hoisted(() => ({ calls: [], properties: {}, listeners: {} }))
vi.mock('../../bridge.js', () => ({
  invoke: async (name, args) => {
    core.calls.push([name, args])
    if (name === 'media_read') return core.properties[args.name] ?? ''
    if (name === 'media_version') return new Promise(() => {})
    return name === 'window_video_make' ? '9' : null
  },
  listen: (event, handler) => {
    core.listeners[event] = handler
    return () => { delete core.listeners[event] }
  },
  knownFolder: async () => '',
  windowStartDragging: async () => { core.calls.push(['start dragging']) },
}))
vi.mock('../../lib/log.js', () => ({ logLine: () => {}, logFailure: () => {} }))
vi.mock('../../folders/model.js', () => ({ currentFolder: { value: '' } }))

const { default: AudioPanel } = await import('./AudioPanel.vue')

const buttons = (wrapper) => Object.fromEntries(wrapper.findAll('button').map((b) => [b.text(), b]))

beforeEach(() => {
  Object.assign(core, { calls: [], properties: {}, listeners: {} })
})
let wrapper
afterEach(() => wrapper?.unmount())

describe('the audio panel', () => {
  it('shows its texts and holds back the buttons that have nothing to act on', async () => {
    wrapper = mount(AudioPanel, { attachTo: document.body })
    const text = wrapper.text()
    for (const line of ['Vamu Audio', 'Asking the library…', 'Drop a file anywhere on the page', '—',
      'Showing in CSS pixels', 'Showing in backing pixels', 'File pixels',
      'Asks a file its running time and shape, then shows its middle frame']) {
      expect(text).toContain(line)
    }
    const b = buttons(wrapper)
    expect(b.Play.attributes('disabled')).toBeDefined()
    expect(b.Stop.attributes('disabled')).toBeDefined()
    expect(b['As the file says'].attributes('disabled')).toBeDefined()
    expect(b.Square.attributes('disabled')).toBeDefined()
    expect(b.Fit.attributes('aria-pressed')).toBe('true')
    expect(b['As the file says'].attributes('aria-pressed')).toBe('true')
    expect(b.Square.attributes('aria-pressed')).toBe('false')
    expect(wrapper.findAll('button').map((x) => x.text())).toEqual([
      'Play', 'Stop', 'As the file says', 'Square', 'Fit', 'Quarter', 'Half', 'One', 'Two', 'Quarter', 'Half', 'One', 'Two', 'Open…'])
    expect(wrapper.classes()).toContain('myMono')
  })

  it('a chosen size is the one pressed', async () => {
    wrapper = mount(AudioPanel, { attachTo: document.body })
    const backingHalf = wrapper.findAll('button').filter((b) => b.text() === 'Half')[1]
    await backingHalf.trigger('click')
    await flushPromises()
    expect(backingHalf.attributes('aria-pressed')).toBe('true')
    expect(buttons(wrapper).Fit.attributes('aria-pressed')).toBe('false')
  })

  it('plays a dropped file, shows it once it plays, and enables Play and Stop', async () => {
    wrapper = mount(AudioPanel, { attachTo: document.body })
    await wrapper.vm.start()
    await wrapper.vm.started
    Object.assign(core.properties, { 'playlist-playing-pos': '0', 'time-pos': '0.5' })
    await wrapper.vm.onDrop('/music/a song.flac')
    await flushPromises()
    expect(wrapper.text()).toContain('/music/a song.flac')
    expect(buttons(wrapper).Play.attributes('disabled')).toBeUndefined()
    expect(core.calls.filter(([n]) => n === 'media_send').map(([, a]) => a.args)).toContainEqual(['loadfile', '/music/a song.flac'])
  })

  it('Stop may end a load under way, while Play waits for a file', async () => {
    wrapper = mount(AudioPanel, { attachTo: document.body })
    await wrapper.vm.start()
    await wrapper.vm.started
    Object.assign(core.properties, { 'playlist-playing-pos': '-1', 'playlist-pos': '0', 'idle-active': 'no' })
    await wrapper.vm.onDrop('/music/slow.flac')
    await flushPromises()
    expect(wrapper.text()).not.toContain('/music/slow.flac')
    expect(buttons(wrapper).Play.attributes('disabled')).toBeDefined()
    expect(buttons(wrapper).Stop.attributes('disabled')).toBeUndefined()
  })

  it('a press on a button that moves is no drag, and a double click there no full screen', async () => {
    wrapper = mount(AudioPanel, { attachTo: document.body })
    const open = buttons(wrapper)['Open…']
    await open.trigger('mousedown', { button: 0, clientX: 10, clientY: 10 })
    await wrapper.trigger('mousemove', { clientX: 40, clientY: 40 })
    await open.trigger('dblclick')
    await wrapper.trigger('mousedown', { button: 0, clientX: 10, clientY: 10 })
    await wrapper.trigger('mousemove', { clientX: 14, clientY: 10 })
    await flushPromises()
    expect(core.calls.filter(([n]) => n === 'start dragging')).toHaveLength(1)
    expect(wrapper.emitted('fullscreen')).toBeUndefined()
    await wrapper.trigger('dblclick')
    expect(wrapper.emitted('fullscreen')).toHaveLength(1)
  })

  it('the key a asks for the sheet; leaving the view stops the player and drops the child window', async () => {
    wrapper = mount(AudioPanel, { attachTo: document.body })
    await wrapper.vm.start()
    wrapper.vm.onKey({ key: 'a' })
    expect(wrapper.emitted('sheet')).toHaveLength(1)
    core.calls = []
    wrapper.unmount()
    wrapper = undefined
    await flushPromises()
    expect(core.calls.map(([n]) => n)).toEqual(['media_stop', 'window_video_drop'])
  })
})
