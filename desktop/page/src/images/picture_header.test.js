import { describe, expect, it } from 'vitest'
import { pictureHeader, webpOrientation } from './picture_header.js'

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

const le24 = (value) => [value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff]
const riffChunk = (type, data) => [...ascii(type), ...le32(data.length), ...data, ...(data.length % 2 ? [0] : [])]
const riff = (...chunks) => {
  const body = [...ascii('WEBP'), ...chunks.flat()]
  return bytes(ascii('RIFF'), le32(body.length), body)
}
const lossy = (width, height) => riffChunk('VP8 ', [0x30, 0x0a, 0x00, 0x9d, 0x01, 0x2a, ...le16(width), ...le16(height), 0, 0, 0])
const lossless = (width, height) => {
  const bits = (width - 1) | ((height - 1) << 14)
  return riffChunk('VP8L', [0x2f, ...le32(bits >>> 0), 0])
}
const extended = (width, height, flags = 0x08) => riffChunk('VP8X', [flags, 0, 0, 0, ...le24(width - 1), ...le24(height - 1)])
// The TIFF structure of an EXIF chunk: a first IFD of the given entries
// ([tag, type, count, value]), as a writer puts it, with or without the Exif
// name in front.
function tiff(entries, { little = true, named = false } = {}) {
  const w16 = little ? le16 : be16
  const w32 = little ? le32 : be32
  const ifd = [...w16(entries.length)]
  for (const [tag, type, count, value] of entries) ifd.push(...w16(tag), ...w16(type), ...w32(count), ...w16(value), 0, 0)
  ifd.push(0, 0, 0, 0)
  return [...(named ? [...ascii('Exif'), 0, 0] : []), ...ascii(little ? 'II' : 'MM'), ...w16(42), ...w32(8), ...ifd]
}
const exifChunk = (value, options) => riffChunk('EXIF', tiff([[0x10f, 2, 4, 0], [0x112, 3, 1, value]], options))
const photo = (value, options) => riff(extended(4000, 3000), lossy(4000, 3000), exifChunk(value, options))

describe('a WebP\'s header', () => {
  it.each([
    ['a lossy WebP', riff(lossy(640, 480)), { x: 640, y: 480 }, 1],
    ['a lossless WebP', riff(lossless(16383, 2)), { x: 16383, y: 2 }, 1],
    ['an extended WebP with no EXIF', riff(extended(300, 200, 0), lossy(300, 200)), { x: 300, y: 200 }, 1],
    ['a WebP mirrored (2)', photo(2), { x: 4000, y: 3000 }, 2],
    ['a WebP upside down (3)', photo(3), { x: 4000, y: 3000 }, 3],
    ['a WebP turned a quarter (6)', photo(6), { x: 3000, y: 4000 }, 6],
    ['a WebP turned a quarter back (8)', photo(8), { x: 3000, y: 4000 }, 8],
    ['a WebP turned, big-endian (6)', photo(6, { little: false }), { x: 3000, y: 4000 }, 6],
    ['a WebP whose EXIF carries the Exif name (8)', photo(8, { named: true }), { x: 3000, y: 4000 }, 8],
    ['a WebP whose EXIF comes before its pixels', riff(extended(40, 30), exifChunk(6), lossy(40, 30)), { x: 30, y: 40 }, 6],
    ['a WebP after a chunk of odd length', riff(extended(40, 30), riffChunk('ICCP', [1, 2, 3]), lossy(40, 30), exifChunk(6)), { x: 30, y: 40 }, 6],
    ['an animated WebP that says an orientation', riff(extended(40, 30, 0x0a), riffChunk('ANIM', [0, 0, 0, 0, 0, 0]), exifChunk(6)), { x: 40, y: 30 }, 1],
    ['a simple WebP with an EXIF chunk it may not have', riff(lossy(40, 30), exifChunk(6)), { x: 40, y: 30 }, 1],
    ['a WebP whose orientation is out of range', photo(9), { x: 4000, y: 3000 }, 1],
    ['a WebP whose orientation is 0', photo(0), { x: 4000, y: 3000 }, 1],
    ['a WebP whose orientation is not a short', riff(extended(40, 30), lossy(40, 30), riffChunk('EXIF', tiff([[0x112, 4, 1, 6]]))), { x: 40, y: 30 }, 1],
    ['a WebP whose orientation counts two values', riff(extended(40, 30), lossy(40, 30), riffChunk('EXIF', tiff([[0x112, 3, 2, 6]]))), { x: 40, y: 30 }, 1],
    ['a WebP whose EXIF is no TIFF', riff(extended(40, 30), lossy(40, 30), riffChunk('EXIF', ascii('not a tiff'))), { x: 40, y: 30 }, 1],
    ['a WebP whose IFD lies past its EXIF chunk', (() => {
      const body = tiff([[0x112, 3, 1, 6]])
      body.splice(4, 4, ...le32(0xfffffff0))
      return riff(extended(40, 30), lossy(40, 30), riffChunk('EXIF', body))
    })(), { x: 40, y: 30 }, 1],
    ['a WebP whose IFD says more entries than its chunk holds', (() => {
      const body = tiff([[0x112, 3, 1, 6]])
      body.splice(8, 2, ...le16(0xffff))
      return riff(extended(40, 30), lossy(40, 30), riffChunk('EXIF', body.slice(0, 14)))
    })(), { x: 40, y: 30 }, 1],
    ['a WebP whose EXIF chunk runs past the file', riff(extended(40, 30), lossy(40, 30), exifChunk(6)).slice(0, -4), { x: 40, y: 30 }, 1],
    ['a WebP whose chunk length is all ones', riff(extended(40, 30), [...ascii('JUNK'), ...le32(0xffffffff)], exifChunk(6)), { x: 40, y: 30 }, 1],
    ['a lossy WebP without its start code', riff(riffChunk('VP8 ', [0x30, 0x0a, 0, 0, 0, 0, ...le16(40), ...le16(30)])), undefined, 1],
    ['a lossless WebP without its signature', riff(riffChunk('VP8L', [0x00, 1, 2, 3, 4])), undefined, 1],
    ['a WebP of no width', riff(lossy(0, 30)), undefined, 1],
    ['a WebP whose first chunk is unknown', riff(riffChunk('ALPH', [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]), exifChunk(6)), undefined, 1],
    ['a WebP over half a gigapixel', riff(extended(2 ** 24, 2 ** 24, 0)), undefined, 1],
    ['a WebP cut in its first chunk', riff(extended(40, 30), lossy(40, 30)).slice(0, 25), undefined, 1],
    ['a RIFF that is no WebP', bytes(ascii('RIFF'), le32(4), ascii('WAVE')), undefined, 1],
  ])('reads %s', (_, file, size, orientation) => {
    expect(pictureHeader(file)).toEqual(size)
    expect(webpOrientation(file)).toBe(orientation)
  })

  it('answers orientation 1 for a JPEG: the engine turns that one itself', () => {
    expect(webpOrientation(jpeg(turned(6), frame(40, 30)))).toBe(1)
  })

  it('reads only the bytes it holds: an EXIF chunk beyond the end of its view is not seen', () => {
    const file = photo(6)
    const exifAt = file.length - riffChunk('EXIF', tiff([[0x10f, 2, 4, 0], [0x112, 3, 1, 6]])).length
    const larger = new Uint8Array(file.length + 8)
    larger.set(file, 8)
    for (let cut = 0; cut < file.length; cut += 1) {
      const view = larger.subarray(8, 8 + cut)
      expect(webpOrientation(view)).toBe(cut >= file.length ? 6 : 1)
      const size = pictureHeader(view)
      if (cut >= 30) expect(size).toEqual({ x: 4000, y: 3000 })
      else expect(size).toBeUndefined()
      if (cut === exifAt) expect(webpOrientation(larger.subarray(8))).toBe(6)
    }
  })

  it('answers a size and an orientation or nothing for damaged files, never fails', () => {
    const seeds = [photo(6), photo(8, { little: false, named: true }), riff(lossless(300, 200)),
      riff(extended(40, 30), riffChunk('ICCP', [1, 2, 3]), lossy(40, 30), exifChunk(5))]
    let seed = 11
    const random = (below) => {
      seed = (seed * 1103515245 + 12345) % 2147483648
      return seed % below
    }
    for (const file of seeds) {
      for (let round = 0; round < 3000; round += 1) {
        const damaged = file.slice()
        for (let i = 0; i < 1 + random(4); i += 1) damaged[random(damaged.length)] = random(256)
        const cut = damaged.slice(0, random(damaged.length + 1))
        const size = pictureHeader(cut)
        if (size !== undefined) expect(Number.isInteger(size.x) && Number.isInteger(size.y) && size.x > 0 && size.y > 0).toBe(true)
        expect([1, 2, 3, 4, 5, 6, 7, 8]).toContain(webpOrientation(cut))
      }
    }
  })
})
