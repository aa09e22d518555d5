import { beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeCache } from './testdata/fake_cache.js'

vi.mock('../../bridge.js', () => ({ invoke: async () => null, homeFolder: async () => '/home/ada', windowLabel: () => 'window-1' }))
const fake = vi.hoisted(() => ({ cache: undefined }))
vi.mock('../../images/cache.js', () => ({
  cacheHold: (...args) => fake.cache.cacheHold(...args),
  cacheRelease: (...args) => fake.cache.cacheRelease(...args),
  cacheTotals: () => fake.cache.cacheTotals(),
}))

const paths = ['/p/a.jpg', '/p/b.jpg', '/p/c.jpg', '/p/d.jpg', '/p/e.jpg', '/p/f.jpg']

let flip
let settingsStore
beforeEach(async () => {
  vi.resetModules()
  fake.cache = fakeCache()
  flip = await import('./flip_window.js')
  ;({ settingsStore } = await import('../../lib/settings.js'))
  settingsStore.flip.back = 1
  settingsStore.flip.forward = 1
})

describe('the flip window', () => {
  it('holds exactly three pictures with flip.back 1 and flip.forward 1 while flipping forward', () => {
    for (let index = 0; index < paths.length; index += 1) {
      flip.flipCacheWindow(paths, index)
      const expected = paths.slice(Math.max(0, index - 1), index + 2)
      expect(fake.cache.heldBy('DiamondTable').sort()).toEqual(expected)
      if (index > 0 && index < paths.length - 1) expect(expected).toHaveLength(3)
    }
    // Each picture was held once however many windows it stayed in.
    const holds = fake.cache.calls.filter(([kind]) => kind === 'hold').map(([, path]) => path)
    expect(holds).toEqual(paths)
    expect(fake.cache.calls.filter(([kind]) => kind === 'hold').every(([, , holder, options]) => holder === 'DiamondTable' && options.decode !== false)).toBe(true)
  })

  it('keeps a held path on the same promise, and releases what it leaves behind', async () => {
    settingsStore.flip.back = 2
    settingsStore.flip.forward = 3
    flip.flipCacheWindow(paths, 0)
    expect(flip.flipCachePaths()).toEqual(paths.slice(0, 4))
    const promise = flip.flipCacheGet('/p/c.jpg')
    flip.flipCacheWindow(paths, 4)
    expect(flip.flipCacheGet('/p/c.jpg')).toBe(promise)
    expect(fake.cache.heldBy('DiamondTable').sort()).toEqual(paths.slice(2))
    expect(fake.cache.calls.filter(([kind]) => kind === 'release').map(([, path]) => path)).toEqual(['/p/a.jpg', '/p/b.jpg'])
  })

  it('refuses a path outside the window', () => {
    flip.flipCacheWindow(paths, 0)
    expect(() => flip.flipCacheGet('/p/e.jpg')).toThrow('asked for an image outside the window, so flipCacheWindow was not called first: /p/e.jpg')
  })

  it('clears every hold', () => {
    flip.flipCacheWindow(paths, 2)
    flip.flipCacheClear()
    expect(fake.cache.cacheTotals().count).toBe(0)
    expect(flip.flipCachePaths()).toEqual([])
    flip.flipCacheClear()
    expect(fake.cache.calls.filter(([kind]) => kind === 'release')).toHaveLength(3)
  })

  it('shares a picture with another holder without loading it twice', () => {
    fake.cache.cacheHold('/p/b.jpg', 'Shell')
    flip.flipCacheWindow(paths, 0)
    flip.flipCacheClear()
    expect(fake.cache.holders('/p/b.jpg')).toEqual({ Shell: 1 })
  })
})
