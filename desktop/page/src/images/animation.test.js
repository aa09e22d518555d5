import { describe, expect, it } from 'vitest'
import { animates } from './animation.js'

const bytes = (...parts) => Uint8Array.from(parts.flat())
const le16 = (value) => [value & 0xff, (value >> 8) & 0xff]
const le32 = (value) => [value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, (value >>> 24) & 0xff]
const be32 = (value) => [(value >>> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff]
const ascii = (text) => [...text].map((c) => c.charCodeAt(0))

// A GIF of the given images: each a graphic control extension and an image
// of two pixels, with a local colour table when asked. The global table has
// four colours.
function gif(images, { version = 'GIF89a', comment = false } = {}) {
  const globalTable = Array(12).fill(0x40)
  const parts = [ascii(version), le16(2), le16(1), 0x81, 0, 0, globalTable]
  if (comment) parts.push([0x21, 0xfe, 3, ...ascii('hi!'), 0])
  for (const { local } of images) {
    parts.push([0x21, 0xf9, 4, 0, 10, 0, 0, 0]) // a delay of 0.1 s
    parts.push([0x2c, ...le16(0), ...le16(0), ...le16(2), ...le16(1), local ? 0x80 : 0])
    if (local) parts.push(Array(6).fill(0x20))
    parts.push([2, 2, 0x4c, 0x01, 0])
  }
  parts.push(0x3b)
  return bytes(...parts)
}

function pngChunk(type, data = []) {
  return [...be32(data.length), ...ascii(type), ...data, 0, 0, 0, 0]
}

const png = (...before) =>
  bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], pngChunk('IHDR', [...be32(2), ...be32(1), 8, 6, 0, 0, 0]),
    ...before, pngChunk('IDAT', [1, 2, 3]), pngChunk('IEND'))
const acTL = (frames) => pngChunk('acTL', [...be32(frames), ...be32(0)])

const webp = (first, data) => {
  const chunk = [...ascii(first), ...le32(data.length), ...data]
  return bytes(ascii('RIFF'), le32(4 + chunk.length), ascii('WEBP'), chunk)
}
const vp8x = (flags) => webp('VP8X', [flags, 0, 0, 0, 1, 0, 0, 0, 0, 0])

describe('whether a picture animates', () => {
  it.each([
    ['a GIF of one image', gif([{}]), false],
    ['a GIF of two images', gif([{}, {}]), true],
    ['a GIF87a of two images', gif([{}, {}], { version: 'GIF87a' }), true],
    ['a GIF of two images with local colour tables and a comment', gif([{ local: true }, { local: true }], { comment: true }), true],
    ['a GIF of one image with a local colour table', gif([{ local: true }]), false],
    ['a PNG', png(), false],
    ['an animated PNG of one frame', png(acTL(1)), false],
    ['an animated PNG of twelve frames', png(acTL(12)), true],
    ['a still extended WebP', vp8x(0x08), false],
    ['an animated WebP', vp8x(0x02 | 0x10), true],
    ['a lossy WebP', webp('VP8 ', Array(10).fill(0)), false],
    ['a JPEG', bytes([0xff, 0xd8, 0xff, 0xd9]), false],
    ['nothing', bytes(), false],
  ])('%s: %s', (_, file, expected) => {
    expect(animates(file)).toBe(expected)
    expect(animates(file.buffer)).toBe(expected)
  })

  it('reads only the bytes it holds: every cut or damaged file answers true or false', () => {
    let seed = 11
    const random = (below) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31
      return seed % below
    }
    for (const file of [gif([{ local: true }, {}], { comment: true }), png(acTL(3)), vp8x(2)]) {
      for (let cut = 0; cut <= file.length; cut += 1) expect(typeof animates(file.slice(0, cut))).toBe('boolean')
      for (let round = 0; round < 500; round += 1) {
        const damaged = file.slice()
        for (let i = 0; i < 1 + random(4); i += 1) damaged[random(damaged.length)] = random(256)
        expect(typeof animates(damaged.slice(0, random(damaged.length + 1)))).toBe('boolean')
      }
    }
  })

  it('counts a GIF cut after its first image as still', () => {
    const two = gif([{}, {}])
    const firstEnds = two.lastIndexOf(0x2c) // the second image descriptor
    expect(animates(two.slice(0, firstEnds))).toBe(false)
    expect(animates(two.slice(0, firstEnds + 1))).toBe(true)
  })
})
