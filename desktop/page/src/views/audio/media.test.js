import { describe, expect, it, vi } from 'vitest'

const calls = vi.hoisted(() => [])
vi.mock('../../bridge.js', () => ({
  invoke: async (name, args) => {
    calls.push([name, args])
    return name === 'window_video_make' ? '4194305' : null
  },
}))

const { readFrameReply, videoSurfaceMake, mediaProbe, mediaFrame } = await import('./media.js')

function reply(width, height, pixels = width * height * 4) {
  const bytes = new Uint8Array(8 + pixels)
  const view = new DataView(bytes.buffer)
  view.setUint32(0, width, true)
  view.setUint32(4, height, true)
  for (let i = 0; i < pixels; i += 1) bytes[8 + i] = i % 256
  return bytes.buffer
}

describe('a frame reply', () => {
  it('reads the little-endian size and views the pixels after the header', () => {
    const frame = readFrameReply(reply(3, 2))
    expect([frame.width, frame.height]).toEqual([3, 2])
    expect(frame.pixels).toBeInstanceOf(Uint8ClampedArray)
    expect([...frame.pixels]).toEqual([...Array(24).keys()])
  })

  it('reads a size above 16 bits', () => {
    const frame = readFrameReply(reply(65537, 1))
    expect(frame.width).toBe(65537)
    expect(frame.pixels.length).toBe(65537 * 4)
  })

  it.each([
    ['no header', new ArrayBuffer(5), 'media_frame: a reply of 5 bytes holds no frame'],
    ['fewer pixels than the header says', reply(3, 2, 23), 'media_frame: a reply of 31 bytes is short of a frame of 3 by 2'],
    ['a size no reply could hold', reply(4294967295, 4294967295, 0), 'media_frame: a reply of 8 bytes is short of a frame of 4294967295 by 4294967295'],
    ['no bytes at all', { width: 1 }, 'media_frame: the answer is not raw bytes'],
  ])('refuses %s', (_, bytes, message) => {
    expect(() => readFrameReply(bytes)).toThrow(message)
  })
})

describe('the wrappers', () => {
  it('send the core its keys, and the child window in backing pixels', async () => {
    calls.length = 0
    expect(await videoSurfaceMake({ x: 0, y: 0, width: 1, height: 1 }, 1.25)).toBe('4194305')
    await videoSurfaceMake({ x: 10.2, y: 3, width: 100.3, height: 0.5 }, 1.5)
    await mediaProbe('/clips/a.mp4', 10)
    await mediaFrame('/clips/a.mp4', 2.5, 10).catch(() => {})
    expect(calls).toEqual([
      ['window_video_make', { x: 0, y: 0, width: 1, height: 1 }],
      ['window_video_make', { x: 15, y: 5, width: 150, height: 1 }],
      ['media_probe', { path: '/clips/a.mp4', seconds: 10 }],
      ['media_frame', { path: '/clips/a.mp4', at: 2.5, seconds: 10 }],
    ])
  })
})
