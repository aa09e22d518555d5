import { describe, expect, it } from 'vitest'
import { longestPlay, pictureAnimation, shortestFrame } from './animation.js'

const bytes = (...parts) => Uint8Array.from(parts.flat())
const le16 = (value) => [value & 0xff, (value >> 8) & 0xff]
const le24 = (value) => [value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff]
const le32 = (value) => [value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, (value >>> 24) & 0xff]
const be16 = (value) => [(value >> 8) & 0xff, value & 0xff]
const be32 = (value) => [(value >>> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff]
const ascii = (text) => [...text].map((c) => c.charCodeAt(0))

// A GIF built block by block: each frame its delay (centiseconds, or none
// for no graphic control) and whether it carries a colour table of its own;
// the global table has four colours.
function gif(frames, { version = 'GIF89a', globalTable = true, comment = false } = {}) {
  const parts = [ascii(version), le16(4), le16(3), globalTable ? 0x81 : 0, 0, 0]
  if (globalTable) parts.push(Array(12).fill(0x80))
  parts.push([0x21, 0xff, 11, ...ascii('NETSCAPE2.0'), 3, 1, 0, 0, 0])
  if (comment) parts.push([0x21, 0xfe, 3, ...ascii('hi!'), 0])
  for (const { delay, local } of frames) {
    if (delay !== undefined) parts.push([0x21, 0xf9, 4, 0, ...le16(delay), 0, 0])
    parts.push([0x2c, ...le16(0), ...le16(0), ...le16(4), ...le16(3), local ? 0x80 : 0])
    if (local) parts.push([0, 0, 0, 255, 255, 255])
    parts.push([2, 5, 0x84, 0x8f, 0xa9, 0xcb, 0x05, 2, 0x4c, 0x01, 0]) // the LZW code size, two data sub-blocks
  }
  parts.push(0x3b)
  return bytes(...parts)
}

const pngChunk = (type, data = []) => [...be32(data.length), ...ascii(type), ...data, 0, 0, 0, 0]
const acTL = (frames) => pngChunk('acTL', [...be32(frames), ...be32(0)])
const fcTL = (numerator, denominator) => pngChunk('fcTL', [...Array(20).fill(0), ...be16(numerator), ...be16(denominator), 0, 0])
// A PNG whose first frame is its image data, the others frame data chunks.
const png = (control = [], delays = []) =>
  bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], pngChunk('IHDR', [...be32(2), ...be32(1), 8, 6, 0, 0, 0]),
    ...control, ...delays.slice(0, 1).map(([n, d]) => fcTL(n, d)), pngChunk('IDAT', [1, 2, 3]),
    ...delays.slice(1).flatMap(([n, d]) => [fcTL(n, d), pngChunk('fdAT', [0, 0, 0, 1, 1, 2, 3])]), pngChunk('IEND'))

const riffChunk = (type, data) => [...ascii(type), ...le32(data.length), ...data, ...(data.length & 1 ? [0] : [])]
const webp = (...chunks) => {
  const body = chunks.flat()
  return bytes(ascii('RIFF'), le32(4 + body.length), ascii('WEBP'), body)
}
const vp8x = (flags) => riffChunk('VP8X', [flags, 0, 0, 0, 1, 0, 0, 0, 0, 0])
const anmf = (milliseconds) => riffChunk('ANMF', [...Array(12).fill(0), ...le24(milliseconds), 0, ...riffChunk('VP8L', [1, 2, 3])])

const stillPicture = { animates: false, playMilliseconds: 0 }
const moving = (playMilliseconds) => ({ animates: true, playMilliseconds })

describe('a picture\'s animation', () => {
  const three = gif([{ delay: 5 }, { delay: 0, local: true }, { delay: 20 }])
  const secondImageAt = three.indexOf(0x2c, three.indexOf(0x2c) + 1)

  it.each([
    ['a GIF of one frame', gif([{ delay: 50 }]), stillPicture],
    ['a GIF87a of one frame, no graphic control nor global table', gif([{}], { version: 'GIF87a', globalTable: false }), stillPicture],
    ['a GIF of one frame with a local colour table', gif([{ local: true }]), stillPicture],
    // 50 ms, 0 shown as the engine shows it, 200 ms.
    ['a GIF of three frames', three, moving(50 + shortestFrame + 200)],
    ['a GIF87a of two frames without delays', gif([{}, {}], { version: 'GIF87a' }), moving(2 * shortestFrame)],
    ['a GIF of two frames with local tables and a comment', gif([{ delay: 7, local: true }, { delay: 7, local: true }], { comment: true }), moving(140)],
    ['a GIF of forty frames of half a second, counted no further than the longest play', gif(Array(40).fill({ delay: 50 })), moving(longestPlay)],
    ['a GIF cut inside its third frame', three.slice(0, three.length - 8), moving(350)],
    ['a GIF cut inside its second frame\'s descriptor', three.slice(0, secondImageAt + 5), stillPicture],
    ['a PNG', png(), stillPicture],
    ['an animated PNG of one frame', png([acTL(1)], [[1, 10]]), stillPicture],
    // 100 ms, 1/100 s shown as 100 ms, 25 hundredths (a denominator of 0).
    ['an animated PNG of three frames', png([acTL(3)], [[1, 10], [1, 100], [25, 0]]), moving(100 + shortestFrame + 250)],
    ['an animated PNG whose frame controls are cut off', png([acTL(12)]), moving(0)],
    ['a still extended WebP', webp(vp8x(0x08)), stillPicture],
    ['an animated WebP of two frames', webp(vp8x(0x02 | 0x10), riffChunk('ANIM', [0, 0, 0, 0, 0, 0]), anmf(80), anmf(5)), moving(80 + shortestFrame)],
    ['an animated WebP of one long frame', webp(vp8x(0x02), anmf(60000)), moving(longestPlay)],
    ['a lossy WebP', webp(riffChunk('VP8 ', Array(10).fill(0))), stillPicture],
    ['a JPEG', bytes([0xff, 0xd8, 0xff, 0xd9]), stillPicture],
    ['nothing', bytes(), stillPicture],
  ])('of %s', (_, file, expected) => {
    expect(pictureAnimation(file)).toEqual(expected)
    expect(pictureAnimation(file.buffer.slice(file.byteOffset, file.byteOffset + file.byteLength))).toEqual(expected)
    const inside = new Uint8Array(file.length + 3)
    inside.set(file, 3)
    expect(pictureAnimation(inside.subarray(3))).toEqual(expected) // a view that starts inside its buffer
  })

  it('reads only the bytes it holds: every cut or damaged file answers an animation, never fails', () => {
    let seed = 11
    const random = (below) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31
      return seed % below
    }
    const files = [three, gif([{ local: true }, {}], { comment: true }), png([acTL(3)], [[1, 10], [2, 10], [0, 0]]),
      webp(vp8x(2), anmf(40), anmf(90))]
    const sound = (answer) => typeof answer.animates === 'boolean' && Number.isFinite(answer.playMilliseconds) &&
      answer.playMilliseconds >= 0 && answer.playMilliseconds <= longestPlay
    for (const file of files) {
      for (let cut = 0; cut <= file.length; cut += 1) expect(sound(pictureAnimation(file.slice(0, cut)))).toBe(true)
      for (let round = 0; round < 2000; round += 1) {
        const damaged = file.slice()
        for (let i = 0; i < 1 + random(6); i += 1) damaged[random(damaged.length)] = random(256)
        expect(sound(pictureAnimation(damaged.slice(0, random(damaged.length + 1))))).toBe(true)
      }
    }
  })
})
