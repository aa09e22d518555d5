// Pictures whose bytes show, by a cheap look at what the page already holds,
// that the web engine would end or hang on them: refused before any decode,
// as the drawing limit refuses a drawing too large to draw, each with its
// reason. Only causes seen to end or hold the engine are here; the rest is
// left to the engine's endings (engine_handover.js), which the window
// survives.

import { pathExtension } from '../lib/file_types.js'

export const os2Rle24Refusal = 'an OS/2 bitmap of 24-bit runs with literal pixels at the end of a row, which ends the web view that draws it'
export const apngFramesRefusal = 'an animated PNG whose frame count is above the largest a PNG may hold, which ends the web view that draws it'
export const drawingDeclarationsRefusal =
  'a drawing that declares entities or a document type of its own, which can hold the web view for minutes: drawings are drawn without them'

const u16le = (bytes, at) => bytes[at] | (bytes[at + 1] << 8)
const u32le = (bytes, at) => (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0
const u32be = (bytes, at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0

// The Windows info headers, in which compression 4 means JPEG; any other
// size from 16 to 64 is an OS/2 2.x header, in which it means 24-bit runs.
const windowsInfoSizes = new Set([40, 52, 56])

const isOs2Rle24Header = (bytes) => {
  if (bytes.length < 34 || bytes[0] !== 0x42 || bytes[1] !== 0x4d) return false
  const infoSize = u32le(bytes, 14)
  if (infoSize < 16 || infoSize > 64 || windowsInfoSizes.has(infoSize)) return false
  return u16le(bytes, 28) === 24 && u32le(bytes, 30) === 4
}

// A BMP with an OS/2 2.x info header, 24 bits a pixel and run-length
// compression (4) whose runs hold an absolute run (literal pixels) that
// reaches the end of its row: the engine's decoder aborts on it. The same
// bitmaps with their absolute runs elsewhere in their rows, and their
// encoded runs anywhere, are drawn. The runs are walked as far as the bytes
// go.
export function isOs2Rle24(bytes) {
  if (!isOs2Rle24Header(bytes)) return false
  const width = u32le(bytes, 18)
  if (width === 0 || width > 0x7fffffff) return false
  let x = 0
  for (let at = u32le(bytes, 10); at + 1 < bytes.length;) {
    const count = bytes[at]
    const code = bytes[at + 1]
    if (count > 0) {
      x += count
      at += 4
    } else if (code === 0) {
      x = 0
      at += 2
    } else if (code === 1) {
      return false
    } else if (code === 2) {
      if (at + 3 >= bytes.length) return false
      x += bytes[at + 2]
      at += 4
    } else {
      if (x + code >= width) return true
      x += code
      at += 2 + code * 3 + ((code * 3) & 1)
    }
  }
  return false
}

const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]
const chunkType = (bytes, at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3])
const largestPngNumber = 0x7fffffff

// The frame count of a PNG's animation control chunk (acTL, before the
// first image data), or undefined when it has none within its bytes.
export function apngFrameCount(bytes) {
  if (bytes.length < 8 || pngSignature.some((byte, i) => bytes[i] !== byte)) return undefined
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = u32be(bytes, at)
    const type = chunkType(bytes, at + 4)
    if (type === 'IDAT' || type === 'IEND') return undefined
    if (type === 'acTL') return at + 12 <= bytes.length ? u32be(bytes, at + 8) : undefined
    if (length > largestPngNumber) return undefined
    at += 12 + length
  }
  return undefined
}

// A frame count above the largest PNG number, which the format forbids and
// the engine's decoder ends on (2,147,483,649 in a file of one frame ended
// it every time; 0, also forbidden, and 1 did not).
export const isForbiddenFrameCount = (count) => count !== undefined && count > largestPngNumber

// The drawing's text, read as its first bytes say (UTF-16 by its byte order
// mark or its opening "<"; anything else as single bytes, which keeps the
// markup's ASCII as it is).
function drawingText(bytes) {
  const little = (bytes[0] === 0xff && bytes[1] === 0xfe) || (bytes[0] === 0x3c && bytes[1] === 0x00)
  const big = (bytes[0] === 0xfe && bytes[1] === 0xff) || (bytes[0] === 0x00 && bytes[1] === 0x3c)
  const encoding = little ? 'utf-16le' : big ? 'utf-16be' : 'latin1'
  return new TextDecoder(encoding).decode(bytes)
}

// Whether the drawing's prolog (what comes before its first element)
// declares entities or a document type with an internal subset: the
// standard safe form for XML from anywhere is to read neither.
export function declaresEntities(bytes) {
  const text = drawingText(bytes)
  let at = 0
  while (at < text.length) {
    const next = text.indexOf('<', at)
    if (next < 0) return false
    if (text.startsWith('<?', next)) {
      const end = text.indexOf('?>', next + 2)
      if (end < 0) return false
      at = end + 2
    } else if (text.startsWith('<!--', next)) {
      const end = text.indexOf('-->', next + 4)
      if (end < 0) return false
      at = end + 3
    } else if (text.startsWith('<!ENTITY', next)) {
      return true
    } else if (text.startsWith('<!DOCTYPE', next)) {
      return doctypeHasSubset(text, next + 9)
    } else {
      return false // the first element: the prolog is over
    }
  }
  return false
}

// A document type declaration's internal subset opens with "[" outside its
// quoted identifiers, before the ">" that closes it.
function doctypeHasSubset(text, from) {
  let quote = ''
  for (let at = from; at < text.length; at += 1) {
    const c = text[at]
    if (quote) {
      if (c === quote) quote = ''
    } else if (c === '"' || c === "'") {
      quote = c
    } else if (c === '[') {
      return true
    } else if (c === '>') {
      return false
    }
  }
  return false
}

// Why the picture at `path`, whose bytes the page holds, is not handed to the
// engine; undefined when nothing in them is known to end or hold it.
export function engineFault(path, bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes)
  const extension = pathExtension(path)
  if (extension === '.svg') return declaresEntities(view) ? drawingDeclarationsRefusal : undefined
  if (isOs2Rle24(view)) return os2Rle24Refusal
  if (isForbiddenFrameCount(apngFrameCount(view))) return apngFramesRefusal
  return undefined
}
