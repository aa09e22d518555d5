import { describe, expect, it } from 'vitest'
import { pictureAnimation, shortestFrame } from './picture_animation.js'

// A GIF built block by block: a frame is its delay (centiseconds, or none
// for no graphic control) and whether it carries a colour table of its own.
function gif(frames, { version = '89a', globalTable = true } = {}) {
  const bytes = [...'GIF'].map((c) => c.charCodeAt(0))
  bytes.push(...[...version].map((c) => c.charCodeAt(0)))
  bytes.push(4, 0, 3, 0, globalTable ? 0x81 : 0x00, 0, 0) // 4 by 3, a table of 4 colours
  if (globalTable) bytes.push(...Array(12).fill(0x80))
  bytes.push(0x21, 0xff, 11, ...[...'NETSCAPE2.0'].map((c) => c.charCodeAt(0)), 3, 1, 0, 0, 0)
  for (const { delay, localTable } of frames) {
    if (delay !== undefined) bytes.push(0x21, 0xf9, 4, 0, delay & 0xff, delay >> 8, 0, 0)
    bytes.push(0x2c, 0, 0, 0, 0, 4, 0, 3, 0, localTable ? 0x80 : 0)
    if (localTable) bytes.push(0, 0, 0, 255, 255, 255)
    bytes.push(2, 5, 0x84, 0x8f, 0xa9, 0xcb, 0x05, 2, 0x4c, 0x01, 0) // the LZW code size, two data sub-blocks
  }
  bytes.push(0x3b)
  return new Uint8Array(bytes)
}

describe('a picture\'s animation', () => {
  const three = gif([{ delay: 5 }, { delay: 0, localTable: true }, { delay: 20 }])
  const secondFrameAt = three.indexOf(0x2c, three.indexOf(0x2c) + 1)

  it.each([
    ['a GIF of one frame', gif([{ delay: 50 }]), { frames: 1, playMilliseconds: 0 }],
    ['a GIF87a of one frame and no graphic control', gif([{}], { version: '87a', globalTable: false }), { frames: 1, playMilliseconds: 0 }],
    // 50 ms, 0 shown as the engine shows it, 200 ms.
    ['a GIF of three frames', three, { frames: 3, playMilliseconds: 50 + shortestFrame + 200 }],
    ['a GIF of two frames without delays', gif([{}, {}]), { frames: 2, playMilliseconds: 2 * shortestFrame }],
    ['one cut inside its third frame', three.slice(0, three.length - 8), { frames: 3, playMilliseconds: 350 }],
    ['one cut inside its second frame\'s descriptor', three.slice(0, secondFrameAt + 5), { frames: 1, playMilliseconds: 0 }],
    ['a PNG', new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]), { frames: 1, playMilliseconds: 0 }],
    ['nothing', new Uint8Array(0), { frames: 1, playMilliseconds: 0 }],
  ])('of %s', (_, bytes, animation) => {
    expect(pictureAnimation(bytes)).toEqual(animation)
    expect(pictureAnimation(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))).toEqual(animation)
  })

  it('reads only the bytes it holds: cut or damaged GIFs answer an animation, never fail', () => {
    let seed = 11
    const random = (below) => {
      seed = (seed * 1103515245 + 12345) % 2147483648
      return seed % below
    }
    for (let cut = 0; cut <= three.length; cut += 1) {
      const { frames } = pictureAnimation(three.slice(0, cut))
      expect(frames).toBeGreaterThanOrEqual(1)
    }
    for (let round = 0; round < 5000; round += 1) {
      const damaged = three.slice()
      for (let i = 0; i < 1 + random(6); i += 1) damaged[random(damaged.length)] = random(256)
      const { frames, playMilliseconds } = pictureAnimation(damaged.slice(0, random(damaged.length + 1)))
      expect(Number.isInteger(frames) && frames >= 1 && frames <= damaged.length).toBe(true)
      expect(Number.isFinite(playMilliseconds) && playMilliseconds >= 0).toBe(true)
    }
  })
})
