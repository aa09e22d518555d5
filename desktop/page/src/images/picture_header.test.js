import { describe, expect, it } from 'vitest'
import { pictureHeader } from './picture_header.js'

const bytes = (...parts) => Uint8Array.from(parts.flat())
const be16 = (value) => [(value >> 8) & 0xff, value & 0xff]
const le16 = (value) => [value & 0xff, (value >> 8) & 0xff]
const be32 = (value) => [(value >>> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff]
const le32 = (value) => [value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, (value >>> 24) & 0xff]
const ascii = (text) => [...text].map((c) => c.charCodeAt(0))

function crc(values) {
  let c = 0xffffffff
  for (const value of values) {
    c ^= value
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
  }
  return (c ^ 0xffffffff) >>> 0
}

function pngChunk(type, data = []) {
  return [...be32(data.length), ...ascii(type), ...data, ...be32(crc([...ascii(type), ...data]))]
}

function png(width, height, ...before) {
  return bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a],
    pngChunk('IHDR', [...be32(width), ...be32(height), 8, 6, 0, 0, 0]), ...before, pngChunk('IDAT', [1, 2, 3]),
    pngChunk('IEND'))
}

const segment = (marker, data) => [0xff, marker, ...be16(data.length + 2), ...data]
const frame = (width, height, marker = 0xc0) => segment(marker, [8, ...be16(height), ...be16(width), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1])
const scan = [...segment(0xda, [1, 1, 0, 0, 0x3f, 0]), 0x12, 0x34, 0xff, 0xd9]

// An Exif APP1 segment whose first IFD holds the given entries
// ([tag, type, count, value]), in either byte order.
function exif(entries, little = false) {
  const w16 = little ? le16 : be16
  const w32 = little ? le32 : be32
  const ifd = [...w16(entries.length)]
  for (const [tag, type, count, value] of entries) ifd.push(...w16(tag), ...w16(type), ...w32(count), ...w16(value), 0, 0)
  ifd.push(0, 0, 0, 0)
  return segment(0xe1, [...ascii('Exif'), 0, 0, ...ascii(little ? 'II' : 'MM'), ...w16(42), ...w32(8), ...ifd])
}

const jpeg = (...segments) => bytes([0xff, 0xd8], ...segments, scan)
const turned = (value, little) => exif([[0x10f, 2, 4, 0], [0x112, 3, 1, value]], little)
const jfif = segment(0xe0, [...ascii('JFIF'), 0, 1, 1, 0, 0, 1, 0, 1, 0, 0])

describe('the picture header', () => {
  it('makes its PNGs with the check sums a reader expects', () => {
    expect(pngChunk('IEND').slice(-4)).toEqual(be32(0xae426082))
  })

  it.each([
    ['a PNG', png(160, 120), { x: 160, y: 120 }],
    ['a PNG with text before its pixels', png(1920, 1080, pngChunk('tEXt', ascii('Title\0a'))), { x: 1920, y: 1080 }],
    ['a PNG that says its orientation (eXIf)', png(160, 120, pngChunk('eXIf', [0x4d, 0x4d])), undefined],
    ['a PNG of no width', png(0, 120), undefined],
    ['a PNG of half a gigapixel', png(23170, 23170), { x: 23170, y: 23170 }],
    ['a PNG over half a gigapixel', png(23171, 23171), undefined],
    ['a PNG over a million pixels wide', png(1_000_001, 1), undefined],
    ['a PNG whose header fails its check sum', (() => { const file = png(160, 120); file[17] ^= 1; return file })(), undefined],
    ['a PNG with no pixels', bytes(png(160, 120).slice(0, 33), pngChunk('IEND')), undefined],
    ['a PNG cut inside its header', png(160, 120).slice(0, 30), undefined],
    ['a PNG cut before its pixels', png(160, 120, pngChunk('tEXt', ascii('abc'))).slice(0, 40), undefined],
    ['a JPEG', jpeg(jfif, frame(4000, 3000)), { x: 4000, y: 3000 }],
    ['a progressive JPEG', jpeg(frame(640, 480, 0xc2)), { x: 640, y: 480 }],
    ['a JPEG turned upside down (3)', jpeg(turned(3), frame(4000, 3000)), { x: 4000, y: 3000 }],
    ['a JPEG turned a quarter (6)', jpeg(turned(6), frame(4000, 3000)), { x: 3000, y: 4000 }],
    ['a JPEG turned a quarter, little-endian (8)', jpeg(turned(8, true), frame(4000, 3000)), { x: 3000, y: 4000 }],
    ['a JPEG mirrored and turned (5)', jpeg(turned(5), frame(4000, 3000)), { x: 3000, y: 4000 }],
    ['a JPEG whose Exif comes after its frame', jpeg(frame(4000, 3000), turned(6)), { x: 3000, y: 4000 }],
    ['a JPEG whose first Exif has no orientation', jpeg(exif([[0x10f, 2, 4, 0]]), turned(6), frame(40, 30)), { x: 30, y: 40 }],
    ['a JPEG with fill bytes before a marker', jpeg(jfif, [0xff, 0xff], frame(40, 30)), { x: 40, y: 30 }],
    ['a JPEG whose orientation is out of range', jpeg(turned(9), frame(40, 30)), undefined],
    ['a JPEG whose orientation is not a short', jpeg(exif([[0x112, 4, 1, 6]]), frame(40, 30)), undefined],
    ['a JPEG whose orientation counts two values', jpeg(exif([[0x112, 3, 2, 6]]), frame(40, 30)), undefined],
    ['a JPEG with two frames', jpeg(frame(40, 30), frame(80, 60)), undefined],
    ['a JPEG whose height comes later (DNL)', jpeg(frame(40, 0)), undefined],
    ['a JPEG with no frame before its scan', jpeg(jfif), undefined],
    ['a JPEG cut in its frame', jpeg(jfif, frame(40, 30)).slice(0, 25), undefined],
    ['a JPEG whose segment runs past its end', bytes([0xff, 0xd8], [0xff, 0xe1, 0xff, 0xff, 0, 0]), undefined],
    ['a JPEG with garbage where a marker should be', bytes([0xff, 0xd8, 0x00, 0x11], frame(40, 30), scan), undefined],
    ['a GIF', bytes(ascii('GIF89a'), le16(40), le16(30), [0, 0, 0]), undefined],
    ['an empty file', bytes([]), undefined],
  ])('reads %s', (_, file, size) => {
    expect(pictureHeader(file)).toEqual(size)
  })

  it('takes an ArrayBuffer and a view into a larger one', () => {
    const file = png(33, 44)
    expect(pictureHeader(file.buffer)).toEqual({ x: 33, y: 44 })
    const larger = new Uint8Array(file.length + 10)
    larger.set(file, 10)
    expect(pictureHeader(larger.subarray(10))).toEqual({ x: 33, y: 44 })
  })

  it('reads only the bytes it holds: cut or damaged headers answer a size or nothing, never fail', () => {
    const seeds = [png(160, 120, pngChunk('tEXt', ascii('abc'))), jpeg(jfif, turned(6), frame(4000, 3000)),
      jpeg(turned(8, true), frame(640, 480, 0xc2))]
    let seed = 7
    const random = (below) => {
      seed = (seed * 1103515245 + 12345) % 2147483648
      return seed % below
    }
    for (const file of seeds) {
      for (let cut = 0; cut <= file.length; cut += 1) {
        const size = pictureHeader(file.slice(0, cut))
        if (size !== undefined) expect(size.x > 0 && size.y > 0).toBe(true)
      }
      for (let round = 0; round < 3000; round += 1) {
        const damaged = file.slice()
        for (let i = 0; i < 1 + random(4); i += 1) damaged[random(damaged.length)] = random(256)
        const size = pictureHeader(damaged.slice(0, random(damaged.length + 1)))
        if (size !== undefined) expect(Number.isInteger(size.x) && Number.isInteger(size.y) && size.x > 0 && size.y > 0).toBe(true)
      }
    }
  })
})
