// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'

const core = vi.hoisted(() => ({ calls: [], answers: {} }))
vi.mock('../../bridge.js', () => ({
  invoke: async (name, args) => {
    core.calls.push([name, args])
    const answer = core.answers[name]
    return typeof answer === 'function' ? answer(args) : answer ?? null
  },
  knownFolder: async (name) => `/home/me/${name}`,
}))
vi.mock('../../lib/log.js', () => ({ logLine: () => {}, logFailure: () => {} }))
vi.mock('../../folders/model.js', () => ({ currentFolder: { value: '' } }))

const { default: InventoryPanel } = await import('./InventoryPanel.vue')
const { inventory } = await import('./inventory.js')

const progress = (fields = {}) => ({ folders: 0, files: 0, bytes: 0, size: 0, read: 0, path: '', stopped: false, ...fields })
const asked = () => core.calls.filter(([n]) => n === 'inventory_progress').length

let wrapper
beforeEach(() => {
  vi.useFakeTimers()
  globalThis.requestAnimationFrame = (done) => setTimeout(() => done(performance.now()), 16)
  Object.assign(core, { calls: [], answers: {} })
  Object.assign(inventory, {
    options: { sha1: false, sha256: false, blake3: false, indent: true, dated: false, sandbox: false },
    folder: '', output: '', running: false, error: '', progress: progress(), elapsed: 0, began: 0,
  })
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.useRealTimers()
})

describe('the inventory panel', () => {
  it('offers its options in order, and no figures before a run', () => {
    wrapper = mount(InventoryPanel)
    const text = wrapper.text()
    expect(text).toContain('Vamu Inventory')
    expect(text).toContain("writing a line for each file to a text file in Documents: Vamu's hash of its start, middle and end,")
    expect(wrapper.findAll('label').map((l) => l.text())).toEqual([
      'SHA-1', 'SHA-256', 'BLAKE3', "Indent each file's JSON across lines",
      'Name the file for the moment it begins, rather than writing over vamu-inventory.txt', 'the main process', 'the sandbox process'])
    const inputs = wrapper.findAll('input')
    expect(inputs.map((i) => i.element.checked)).toEqual([false, false, false, true, false, true, false])
    expect(wrapper.findAll('button').map((b) => [b.text(), b.element.disabled])).toEqual([['Choose a folder…', false], ['Stop', true]])
    expect(text).not.toContain('Folders')
  })

  it('holds its controls while a run goes on, which outlives leaving the view', async () => {
    let finish
    core.answers.dialog_open = ['/home/me/Videos']
    core.answers.inventory_take = () => new Promise((resolve) => { finish = resolve })
    core.answers.inventory_progress = progress({ folders: 2, files: 1234, path: '/home/me/Videos/a.mkv' })
    wrapper = mount(InventoryPanel)
    await wrapper.findAll('input')[5 + 1].setValue(true) // the sandbox process
    await wrapper.find('button').trigger('click')
    await vi.advanceTimersByTimeAsync(40)
    expect(wrapper.findAll('input').every((i) => i.element.disabled)).toBe(true)
    expect(wrapper.findAll('button').map((b) => b.element.disabled)).toEqual([true, false])
    expect(wrapper.text()).toContain('1,234')
    expect(wrapper.text()).toContain('Reading/home/me/Videos/a.mkv')

    wrapper.unmount()
    wrapper = undefined
    const before = asked()
    await vi.advanceTimersByTimeAsync(200)
    expect(asked()).toBe(before) // nobody follows it
    expect(inventory.running).toBe(true)

    core.answers.inventory_progress = progress({ folders: 3, files: 2000 })
    wrapper = mount(InventoryPanel)
    await vi.advanceTimersByTimeAsync(40)
    expect(asked()).toBeGreaterThan(before)
    expect(wrapper.text()).toContain('2,000')
    expect(wrapper.text()).toContain('/home/me/Documents/vamu-inventory.txt')

    await wrapper.findAll('button')[1].trigger('click')
    expect(core.calls.filter(([n]) => n === 'inventory_stop')).toEqual([['inventory_stop', { output: '/home/me/Documents/vamu-inventory.txt' }]])
    finish(progress({ folders: 3, files: 2001, stopped: true }))
    await flushPromises()
    await vi.advanceTimersByTimeAsync(20)
    expect(wrapper.text()).toMatch(/Time0s, stopped/)
    expect(wrapper.text()).toContain('2,001')
    expect(core.calls.find(([n]) => n === 'inventory_take')[1].options.sandbox).toBe(true)
    expect(wrapper.findAll('button').map((b) => b.element.disabled)).toEqual([false, true])
  })

  it('sends the stop at the click, with a progress request still unanswered', async () => {
    core.answers.dialog_open = ['/home/me/Videos']
    core.answers.inventory_take = () => new Promise(() => {})
    core.answers.inventory_progress = () => new Promise(() => {}) // the core is slow to answer it
    wrapper = mount(InventoryPanel)
    await wrapper.find('button').trigger('click')
    await vi.advanceTimersByTimeAsync(40)
    expect(asked()).toBe(1)
    await wrapper.findAll('button')[1].trigger('click')
    expect(core.calls.filter(([n]) => n === 'inventory_stop')).toEqual([['inventory_stop', { output: '/home/me/Documents/vamu-inventory.txt' }]])
  })

  it('shows a failed run\'s text', async () => {
    core.answers.dialog_open = ['/home/me/Videos']
    core.answers.inventory_take = () => { throw 'inventory: one is already writing /home/me/Documents/vamu-inventory.txt' }
    wrapper = mount(InventoryPanel)
    await wrapper.find('button').trigger('click')
    await vi.advanceTimersByTimeAsync(20)
    expect(wrapper.find('.warn').text()).toBe('inventory: one is already writing /home/me/Documents/vamu-inventory.txt')
    expect(wrapper.text()).not.toMatch(/done|stopped/)
  })
})
