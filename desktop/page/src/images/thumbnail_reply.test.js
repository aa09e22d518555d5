import { describe, expect, it } from 'vitest'
import { readThumbnailReply } from './thumbnail_reply.js'
import { makeReply } from './testdata/replies.js'

// A header alone that announces the largest picture there can be.
function hugeHeader() {
  const buffer = new ArrayBuffer(20)
  new DataView(buffer).setUint32(0, 0xffffffff, true)
  new DataView(buffer).setUint32(4, 0xffffffff, true)
  return buffer
}

describe('readThumbnailReply', () => {
  it('reads the header and views the pixels in the reply itself', () => {
    const reply = makeReply({ width: 3, height: 2, naturalWidth: 3000, naturalHeight: 2000, fill: 200 })
    const read = readThumbnailReply(reply)
    expect(read).toMatchObject({ width: 3, height: 2, gamut: 'srgb', naturalWidth: 3000, naturalHeight: 2000 })
    expect(read.pixels).toBeInstanceOf(Uint8ClampedArray)
    expect(read.pixels.buffer).toBe(reply) // no copy
    expect([read.pixels.byteOffset, read.pixels.length, read.pixels[0]]).toEqual([20, 24, 200])
  })

  it('reads a reply that is a view into a larger buffer', () => {
    const reply = makeReply({ width: 1, height: 1, gamut: 1 })
    const larger = new Uint8Array(reply.byteLength + 8)
    larger.set(new Uint8Array(reply), 8)
    const read = readThumbnailReply(larger.subarray(8))
    expect(read).toMatchObject({ width: 1, height: 1, gamut: 'display-p3' })
    expect([read.pixels.buffer, read.pixels.byteOffset]).toEqual([larger.buffer, 28])
  })

  it.each([
    [new ArrayBuffer(12), 'thumbnail: a reply of 12 bytes is shorter than its 20-byte header'],
    [makeReply({ width: 4, height: 4 }).slice(0, 60), 'thumbnail: a reply of 60 bytes does not hold 4 by 4 pixels'],
    [hugeHeader(), 'thumbnail: a reply of 20 bytes does not hold 4294967295 by 4294967295 pixels'],
    ['pixels', 'thumbnail: expected the raw bytes of a picture'],
  ])('refuses a reply that does not hold what it says (%#)', (reply, message) => {
    expect(() => readThumbnailReply(reply)).toThrow(message)
  })
})
