import { beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../bridge.js', () => ({ invoke: async () => null, homeFolder: async () => '/home/ada', windowLabel: () => 'window-1' }))

let gamma
let settingsStore
beforeEach(async () => {
  vi.resetModules()
  gamma = await import('./gamma.js')
  ;({ settingsStore } = await import('../lib/settings.js'))
})

describe('the gamma value', () => {
  it('starts at 1, smooth', () => {
    expect(gamma.gammaValue.value).toBe(1)
    expect(gamma.rasterized.value).toBe(false)
  })

  it('three steps of 0.2 from 1 land on exactly 1.6', () => {
    for (let i = 0; i < 3; i += 1) gamma.gammaStep(0.2)
    expect(gamma.gammaValue.value).toBe(1.6)
    // Without the rounding the same sum is 1.5999999999999999.
    expect(1 + 0.2 + 0.2 + 0.2).not.toBe(1.6)
  })

  it('stops at the floor going down, and g returns to 1 and then to gamma.key', () => {
    settingsStore.gamma.floor = 0.2
    settingsStore.gamma.key = 1.22
    gamma.gammaValue.value = 0.3
    gamma.gammaStep(-0.1)
    expect(gamma.gammaValue.value).toBe(0.2)
    gamma.gammaStep(-0.1)
    expect(gamma.gammaValue.value).toBe(0.2)
    gamma.gammaToggle()
    expect(gamma.gammaValue.value).toBe(1)
    gamma.gammaToggle()
    expect(gamma.gammaValue.value).toBe(1.22)
    gamma.gammaToggle()
    expect(gamma.gammaValue.value).toBe(1)
  })

  it.each([
    // start, rise, height, gamma.drag, answer
    [1, 300, 600, 5, 3.5],
    [1.4, 540, 1080, 5, 3.9],
    [1, -600, 600, 5, 0.2], // a long drag down stops at the floor
    [1, 0, 600, 5, 1],
    [2, 120, 600, 5, 3],
  ])('a drag from %d rising %d of %d at gamma.drag %d gives %d', (start, rise, height, drag, answer) => {
    settingsStore.gamma.drag = drag
    gamma.gammaDrag(start, rise, height)
    expect(gamma.gammaValue.value).toBeCloseTo(answer, 12)
  })

  it('a drag of half the height at gamma.drag 5 adds 2.5 to the value at the press, whatever it is now', () => {
    gamma.gammaValue.value = 1.22
    gamma.gammaDrag(1.22, 400, 800)
    gamma.gammaDrag(1.22, 400, 800)
    expect(gamma.gammaValue.value).toBe(1.22 + 2.5)
  })
})
