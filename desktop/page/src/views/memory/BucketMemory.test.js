// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import BucketMemory from './BucketMemory.vue'
import { memoryHint, overviewHint } from './memory_hints.js'

const machine = vi.hoisted(() => ({ answers: [], calls: 0 }))
vi.mock('../../lib/machine.js', () => ({
  memoryReport: async () => {
    machine.calls += 1
    const answer = machine.answers.length > 1 ? machine.answers.shift() : machine.answers[0]
    if (answer instanceof Error) throw answer
    return answer
  },
}))

const logged = vi.hoisted(() => [])
vi.mock('../../lib/log.js', () => ({ logFailure: (context, failure) => logged.push([context, String(failure)]) }))

// One observer the test drives: it says when the element comes into view.
class Observer {
  static made = []
  constructor(report) {
    this.report = report
    this.watched = []
    this.connected = true
    Observer.made.push(this)
  }
  observe(element) { this.watched.push(element) }
  disconnect() { this.connected = false }
  show(visible) { this.report([{ isIntersecting: visible, target: this.watched[0] }]) }
}

const report = (hostBytes) => ({
  installed: 8 * 2 ** 30, total: 8 * 2 ** 30, used: 4 * 2 ** 30, available: 4 * 2 ** 30,
  details: [{ name: 'Committed', bytes: 2 ** 30 }],
  processes: [{ kind: 'host', pid: 10, bytes: hostBytes }, { kind: 'other', pid: 11, bytes: 5 }],
})

const props = { buckets: 2, thumbnails: 3, bytes: 4096, beam: 'Small', fit: 'SquareFit', read: { count: 1, milliseconds: 5 } }

beforeEach(() => {
  vi.useFakeTimers()
  vi.stubGlobal('IntersectionObserver', Observer)
  Observer.made = []
  machine.answers = [report(1000)]
  machine.calls = 0
  logged.length = 0
})

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

const cellTexts = (wrapper, id) => wrapper.findAll(`[data-hint="${id}"] .cell`).map((cell) => cell.text())

describe('BucketMemory', () => {
  it('reads only while on screen and keeps the last report when scrolled away', async () => {
    const wrapper = mount(BucketMemory, { props })
    const observer = Observer.made[0]
    expect(observer.watched).toEqual([wrapper.element])
    expect(wrapper.text()).toContain('Reading memory')
    expect(machine.calls).toBe(0)

    observer.show(true)
    await flushPromises()
    expect(machine.calls).toBe(1)
    expect(wrapper.text()).not.toContain('Reading memory')
    expect(cellTexts(wrapper, 'vamu')[2]).toBe('1005 bytes')

    machine.answers = [report(2000)]
    await vi.advanceTimersByTimeAsync(2000)
    expect(machine.calls).toBe(2)
    expect(cellTexts(wrapper, 'vamu')[2]).toBe('2005 bytes')
    // seen again while already reading: no second timer
    observer.show(true)
    await vi.advanceTimersByTimeAsync(2000)
    expect(machine.calls).toBe(3)

    observer.show(false)
    machine.answers = [report(3000)]
    await vi.advanceTimersByTimeAsync(10000)
    expect(machine.calls).toBe(3)
    expect(cellTexts(wrapper, 'vamu')[2]).toBe('2005 bytes')

    // back in view: the old figures until the new reading arrives, at once
    observer.show(true)
    expect(cellTexts(wrapper, 'vamu')[2]).toBe('2005 bytes')
    await flushPromises()
    expect(machine.calls).toBe(4)
    expect(cellTexts(wrapper, 'vamu')[2]).toBe('3005 bytes')

    wrapper.unmount()
    expect(observer.connected).toBe(false)
    await vi.advanceTimersByTimeAsync(10000)
    expect(machine.calls).toBe(4)
  })

  it('logs a failed reading, keeps what it showed, and goes on reading', async () => {
    machine.answers = [new Error('core gone'), report(1000)]
    const wrapper = mount(BucketMemory, { props })
    Observer.made[0].show(true)
    await flushPromises()
    expect(logged).toEqual([['BucketMemory: reading memory', 'Error: core gone']])
    expect(wrapper.text()).toContain('Reading memory')

    await vi.advanceTimersByTimeAsync(2000)
    expect(cellTexts(wrapper, 'host')).toEqual(['', 'Core process', '1000 bytes', 'pid 10'])

    machine.answers = [new Error('again'), report(7)]
    await vi.advanceTimersByTimeAsync(2000)
    expect(logged).toHaveLength(2)
    expect(cellTexts(wrapper, 'host')[2]).toBe('1000 bytes')
    wrapper.unmount()
  })

  it('explains the row under the pointer and the overview elsewhere', async () => {
    const wrapper = mount(BucketMemory, { props })
    Observer.made[0].show(true)
    await flushPromises()
    const hint = () => wrapper.find('.hint').text()
    expect(hint()).toBe(overviewHint)

    await wrapper.find('[data-hint="Committed"] .cell').trigger('pointerover')
    expect(hint()).toBe(memoryHint('Committed'))
    // the table itself, between rows, keeps the hint
    await wrapper.find('.table').trigger('pointerover')
    expect(hint()).toBe(memoryHint('Committed'))
    // a kind without a hint of its own shows the overview
    await wrapper.find('[data-hint="other"] .cell').trigger('pointerover')
    expect(hint()).toBe(overviewHint)
    await wrapper.find('[data-hint="counts"] .cell').trigger('pointerover')
    expect(hint()).toMatch(/^How many buckets/)
    await wrapper.trigger('pointerleave')
    expect(hint()).toBe(overviewHint)
    wrapper.unmount()
  })
})
