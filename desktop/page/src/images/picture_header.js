// A picture's size read from its file's bytes, turned as its orientation
// says, for the JPEGs and PNGs whose headers say it plainly: what the engine
// answers as an element's natural size, without an element loading the
// file (a load the engine keeps the bytes of until a collection). Any other
// file, and any header that is odd in a way the engine might read otherwise,
// answers undefined: the engine reads that one itself (tiles.js headerSize).
//
// Reads only the bytes it holds: a file cut short, or lengths pointing past
// its end, answer undefined.

import { point } from '../window/point.js'

const u16 = (bytes, at, little) => (little ? bytes[at] | (bytes[at + 1] << 8) : (bytes[at] << 8) | bytes[at + 1])
const u32 = (bytes, at, little) =>
  little
    ? (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0
    : ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0

const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]
const chunkType = (bytes, at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3])

// A size the engine reads as it stands: the engine answers no size for a
// picture over about half a gigapixel, nor for a PNG over a million pixels
// a side, and such a file is left for it to say so.
const mostPixels = 2 ** 29 - 1
const longestPngSide = 1_000_000
const plain = (size, longest) =>
  size.x > 0 && size.y > 0 && size.x <= longest && size.y <= longest && size.x * size.y <= mostPixels ? size : undefined

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
  return c >>> 0
})

function crc32(bytes, from, to) {
  let c = 0xffffffff
  for (let i = from; i < to; i += 1) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8)
  return (c ^ 0xffffffff) >>> 0
}

// The IHDR's size, when its check sum holds and pixels follow it, unless the
// file carries orientation (an eXIf chunk) before its pixels.
function pngSize(bytes) {
  if (bytes.length < 33 || chunkType(bytes, 12) !== 'IHDR' || u32(bytes, 8, false) !== 13) return undefined
  if (crc32(bytes, 12, 29) !== u32(bytes, 29, false)) return undefined
  const size = plain(point(u32(bytes, 16, false), u32(bytes, 20, false)), longestPngSide)
  if (!size) return undefined
  for (let at = 33; at + 8 <= bytes.length;) {
    const type = chunkType(bytes, at + 4)
    if (type === 'IDAT') return size
    if (type === 'eXIf' || type === 'IEND') return undefined
    at += 12 + u32(bytes, at, false)
  }
  return undefined
}

const orientationTag = 0x112
const shortType = 3
const unturned = 1

// The orientation of one APP1 segment (its bytes from `from` to `to`): 1 to
// 8, 0 where the segment is no Exif one or has no orientation, -1 where its
// orientation is written in a way the engine may read otherwise.
function exifOrientation(bytes, from, to) {
  if (to - from < 14) return 0
  if (chunkType(bytes, from) !== 'Exif' || bytes[from + 4] !== 0 || bytes[from + 5] !== 0) return 0
  const tiff = from + 6
  const order = chunkType(bytes, tiff).slice(0, 2)
  if (order !== 'II' && order !== 'MM') return -1
  const little = order === 'II'
  if (u16(bytes, tiff + 2, little) !== 42) return -1
  const ifd = tiff + u32(bytes, tiff + 4, little)
  if (ifd + 2 > to) return -1
  const entries = u16(bytes, ifd, little)
  for (let i = 0, entry = ifd + 2; i < entries && entry + 12 <= to; i += 1, entry += 12) {
    if (u16(bytes, entry, little) !== orientationTag) continue
    if (u16(bytes, entry + 2, little) !== shortType || u32(bytes, entry + 4, little) !== 1) return -1
    const value = u16(bytes, entry + 8, little)
    return value >= 1 && value <= 8 ? value : -1
  }
  return 0
}

const isFrame = (marker) => marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc

// The frame's size from its one SOF segment, turned by the orientation of
// the first Exif segment that has one, both read before the scan starts.
function jpegSize(bytes) {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return undefined
  let size
  let orientation = 0
  for (let at = 2; ;) {
    if (at + 4 > bytes.length || bytes[at] !== 0xff) return undefined
    let marker = bytes[at + 1]
    while (marker === 0xff && at + 5 <= bytes.length) {
      at += 1
      marker = bytes[at + 1]
    }
    if (marker === 0xda) break
    if (marker === 0xd9 || marker === 0xd8 || marker === 0xff) return undefined
    if ((marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) {
      at += 2
      continue
    }
    const length = u16(bytes, at + 2, false)
    const from = at + 4
    const to = at + 2 + length
    if (length < 2 || to > bytes.length) return undefined
    if (isFrame(marker)) {
      if (size || length < 8) return undefined
      size = point(u16(bytes, from + 3, false), u16(bytes, from + 1, false))
    } else if (marker === 0xe1 && orientation === 0) {
      orientation = exifOrientation(bytes, from, to)
      if (orientation < 0) return undefined
    }
    at = to
  }
  if (!size || !plain(size, 0xffff)) return undefined
  return (orientation || unturned) >= 5 ? point(size.y, size.x) : size
}

// bytes: the whole file, an ArrayBuffer or a typed array.
export function pictureHeader(bytes) {
  const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)
  if (pngSignature.every((byte, i) => view[i] === byte)) return pngSize(view)
  if (view[0] === 0xff && view[1] === 0xd8) return jpegSize(view)
  return undefined
}
