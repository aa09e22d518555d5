// A picture's size read from its file's bytes, turned as its orientation
// says, for the JPEGs, PNGs and WebPs whose headers say it plainly: what the
// engine answers as an element's natural size, without an element loading
// the file (a load the engine keeps the bytes of until a collection). Any
// other file, and any header that is odd in a way the engine might read
// otherwise, answers undefined: the engine reads that one itself (tiles.js
// headerSize).
//
// A WebP's orientation (its "EXIF" chunk) is one the engine does not apply
// (WebKitGTK 2.50 turns a JPEG, not a WebP): `webpOrientation` answers it,
// and the page turns such a picture itself (orientation.js).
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

// The orientation of a TIFF structure (its bytes from `tiff` to `to`): 1 to
// 8, 0 where it has none, -1 where its orientation is written in a way the
// engine may read otherwise.
function tiffOrientation(bytes, tiff, to) {
  if (to - tiff < 8) return -1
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

const exifName = (bytes, at) => chunkType(bytes, at) === 'Exif' && bytes[at + 4] === 0 && bytes[at + 5] === 0

// The orientation of one APP1 segment (its bytes from `from` to `to`), as
// tiffOrientation answers it; 0 where the segment is no Exif one.
function exifOrientation(bytes, from, to) {
  if (to - from < 14 || !exifName(bytes, from)) return 0
  return tiffOrientation(bytes, from + 6, to)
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

const u24 = (bytes, at) => bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16)
const isWebp = (bytes) => bytes.length >= 12 && chunkType(bytes, 0) === 'RIFF' && chunkType(bytes, 8) === 'WEBP'
const longestWebpSide = 2 ** 24
const animationFlag = 0x02

// The orientation of a WebP's "EXIF" chunk (its bytes from `from` to
// `to`): a TIFF structure, which some writers put after the Exif name of a
// JPEG's segment. Anything odd in it counts as upright: the engine reads
// none of it.
function webpExifOrientation(bytes, from, to) {
  const tiff = to - from >= 6 && exifName(bytes, from) ? from + 6 : from
  const orientation = tiffOrientation(bytes, tiff, to)
  return orientation > 0 ? orientation : unturned
}

// A WebP's stored size (from its first chunk, in any of its three shapes),
// its orientation and whether it is an animation; undefined when the first
// chunk is cut short or unknown. Only an extended file (VP8X) has an EXIF
// chunk; an animation is left as the engine draws it.
function webpFacts(bytes) {
  if (bytes.length < 20) return undefined
  const first = chunkType(bytes, 12)
  const from = 20
  const end = (length) => from + length <= bytes.length
  let size
  let extended = false
  let animated = false
  if (first === 'VP8 ') {
    if (!end(10) || bytes[from + 3] !== 0x9d || bytes[from + 4] !== 0x01 || bytes[from + 5] !== 0x2a) return undefined
    size = point(u16(bytes, from + 6, true) & 0x3fff, u16(bytes, from + 8, true) & 0x3fff)
  } else if (first === 'VP8L') {
    if (!end(5) || bytes[from] !== 0x2f) return undefined
    const bits = u32(bytes, from + 1, true)
    size = point((bits & 0x3fff) + 1, ((bits >>> 14) & 0x3fff) + 1)
  } else if (first === 'VP8X') {
    if (!end(10)) return undefined
    extended = true
    animated = (bytes[from] & animationFlag) !== 0
    size = point(u24(bytes, from + 4) + 1, u24(bytes, from + 7) + 1)
  } else {
    return undefined
  }
  let orientation = unturned
  // Chunks are padded to an even length; a chunk cut short ends the walk.
  for (let at = 12; extended && at + 8 <= bytes.length;) {
    const length = u32(bytes, at + 4, true)
    const to = at + 8 + length
    if (to > bytes.length) break
    if (chunkType(bytes, at) === 'EXIF') {
      orientation = webpExifOrientation(bytes, at + 8, to)
      break
    }
    at = to + (length % 2)
  }
  return { size, orientation: animated ? unturned : orientation }
}

function webpSize(bytes) {
  const facts = webpFacts(bytes)
  const size = facts && plain(facts.size, longestWebpSide)
  if (!size) return undefined
  return facts.orientation >= 5 ? point(size.y, size.x) : size
}

const viewOf = (bytes) =>
  bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)

// bytes: the whole file, an ArrayBuffer or a typed array.
export function pictureHeader(bytes) {
  const view = viewOf(bytes)
  if (pngSignature.every((byte, i) => view[i] === byte)) return pngSize(view)
  if (view[0] === 0xff && view[1] === 0xd8) return jpegSize(view)
  if (isWebp(view)) return webpSize(view)
  return undefined
}

// The EXIF orientation of a still WebP, 1 to 8; 1 for any other file.
export function webpOrientation(bytes) {
  const view = viewOf(bytes)
  return (isWebp(view) && webpFacts(view)?.orientation) || unturned
}
