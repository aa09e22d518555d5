import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { decodeBound, decodedWithin, notDecodedInTime } from './engine_decode.js'

// An element whose decode settles as the case says, or never.
function element({ decode, complete = true, width = 96, height = 72 }) {
  return { decode, complete, naturalWidth: width, naturalHeight: height }
}
const never = () => new Promise(() => {})

describe('an image element\'s decode within the bound', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  async function outcome(image) {
    const settled = decodedWithin(image).then(() => 'decoded', (failure) => `failed: ${failure.message ?? failure}`)
    await vi.advanceTimersByTimeAsync(decodeBound + 1)
    return settled
  }

  it.each([
    ['a decode that settles', element({ decode: () => Promise.resolve() }), 'decoded'],
    ['a decode that fails', element({ decode: () => Promise.reject(new Error('EncodingError')) }), 'failed: EncodingError'],
    // The damaged GIF the engine has read and sized but never decodes.
    ['a decode left pending, the picture sized', element({ decode: never }), 'decoded'],
    ['a decode left pending, nothing read', element({ decode: never, complete: false, width: 0, height: 0 }), `failed: ${notDecodedInTime}`],
    ['a decode left pending, read without a size', element({ decode: never, width: 0 }), `failed: ${notDecodedInTime}`],
  ])('%s', async (_, image, expected) => {
    expect(await outcome(image)).toBe(expected)
  })

  it('waits out the bound for a decode that is slow but settles', async () => {
    let finish
    const image = element({ decode: () => new Promise((resolve) => { finish = resolve }), complete: false, width: 0 })
    const settled = decodedWithin(image).then(() => 'decoded')
    await vi.advanceTimersByTimeAsync(decodeBound - 10)
    finish()
    expect(await settled).toBe('decoded')
    expect(vi.getTimerCount()).toBe(0)
  })
})
