// Whether a picture animates where the engine shows it, and how long its
// frames take once through, from its bytes: a GIF of more than one image, a
// PNG whose animation control chunk counts more than one frame, a WebP whose
// extended header sets its animation flag. The engine decodes an
// animation's frames while it shows it, long after its first was painted,
// so such a picture stays in the engine while it is on the screen, until
// its frames have shown once through (engine_handover.js settles it then).
//
// Reads only the bytes it holds, and no further than `longestPlay` of
// frames: a file cut short answers what its bytes show, and a GIF of
// thousands of frames is not walked to its end.

import { apngFrameCount } from './engine_faults.js'

// The engine shows a frame of 10 ms or less for 100 ms.
export const shortestFrame = 100
// The longest an animation is watched once through, in milliseconds: a
// suspect drawn alone keeps the next one waiting this long.
export const longestPlay = 2000

const frameTime = (milliseconds) => (milliseconds <= 10 ? shortestFrame : milliseconds)

const still = { animates: false, playMilliseconds: 0 }

const viewOf = (bytes) =>
  bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)

const ascii = (bytes, at, length) => String.fromCharCode(...bytes.subarray(at, at + length))
const u16le = (bytes, at) => bytes[at] | (bytes[at + 1] << 8)
const u16be = (bytes, at) => (bytes[at] << 8) | bytes[at + 1]
const u24le = (bytes, at) => bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16)
const u32le = (bytes, at) => (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0
const u32be = (bytes, at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0

// What a walk over frames answers: animates from the frames begun (or the
// count its header gives), the play time counted so far.
const played = (animates, playMilliseconds) => (animates ? { animates, playMilliseconds: Math.min(playMilliseconds, longestPlay) } : still)

const gifExtension = 0x21
const gifImage = 0x2c
const gifGraphicControl = 0xf9

// The end of the data sub-blocks from `at` (each a length byte and that
// many bytes, a length of 0 closing them), or undefined past the bytes held.
function afterSubBlocks(bytes, at) {
  while (at < bytes.length) {
    const length = bytes[at]
    if (length === 0) return at + 1
    at += 1 + length
  }
  return undefined
}

const colourTableBytes = (packed) => (packed & 0x80 ? 3 * 2 ** ((packed & 0x07) + 1) : 0)

// Every image whose descriptor the bytes hold is a frame the engine may
// show, for the delay of the graphic control before it.
function gifAnimation(bytes) {
  let frames = 0
  let play = 0
  let delay = 0 // centiseconds, of the frame the next image descriptor begins
  let at = 13 + colourTableBytes(bytes[10])
  while (at < bytes.length && !(frames > 1 && play >= longestPlay)) {
    const block = bytes[at]
    if (block === gifExtension) {
      if (at + 1 >= bytes.length) break
      if (bytes[at + 1] === gifGraphicControl && at + 6 < bytes.length && bytes[at + 2] >= 4) delay = u16le(bytes, at + 4)
      const next = afterSubBlocks(bytes, at + 2)
      if (next === undefined) break
      at = next
    } else if (block === gifImage) {
      if (at + 10 > bytes.length) break
      frames += 1
      play += frameTime(delay * 10)
      delay = 0
      const next = afterSubBlocks(bytes, at + 10 + colourTableBytes(bytes[at + 9]) + 1) // after the code size byte
      if (next === undefined) break
      at = next
    } else {
      break // the trailer, or a block no GIF holds: nothing after it is read
    }
  }
  return played(frames > 1, play)
}

const largestPngNumber = 0x7fffffff

// A PNG animates by its animation control chunk's count; its frames' times
// are in their frame control chunks (a delay of num/den seconds, den 0
// meaning hundredths).
function pngAnimation(bytes, count) {
  if (!(count > 1)) return still
  let play = 0
  for (let at = 8; at + 8 <= bytes.length && play < longestPlay;) {
    const length = u32be(bytes, at)
    const type = ascii(bytes, at + 4, 4)
    if (type === 'IEND' || length > largestPngNumber) break
    if (type === 'fcTL' && length >= 26 && at + 8 + 24 <= bytes.length) {
      const numerator = u16be(bytes, at + 8 + 20)
      const denominator = u16be(bytes, at + 8 + 22) || 100
      play += frameTime((numerator * 1000) / denominator)
    }
    at += 12 + length
  }
  return played(true, play)
}

const vp8xAnimationFlag = 0x02

// A WebP animates by its extended header's flag; its frames' times are in
// their ANMF chunks (milliseconds, 24 bits, after the frame's place and size).
function webpAnimation(bytes) {
  if (!(bytes[20] & vp8xAnimationFlag)) return still
  let play = 0
  for (let at = 12; at + 8 <= bytes.length && play < longestPlay;) {
    const length = u32le(bytes, at + 4)
    if (ascii(bytes, at, 4) === 'ANMF' && length >= 16 && at + 8 + 15 <= bytes.length) {
      play += frameTime(u24le(bytes, at + 8 + 12))
    }
    at += 8 + length + (length & 1)
  }
  return played(true, play)
}

// {animates, playMilliseconds}: whether the picture animates, and the time
// its frames take once through, `longestPlay` at most; bytes: the whole
// file, an ArrayBuffer or a typed array.
export function pictureAnimation(bytes) {
  const view = viewOf(bytes)
  if (view.length >= 13 && (ascii(view, 0, 6) === 'GIF87a' || ascii(view, 0, 6) === 'GIF89a')) return gifAnimation(view)
  const frames = apngFrameCount(view)
  if (frames !== undefined) return pngAnimation(view, frames)
  if (view.length >= 21 && ascii(view, 0, 4) === 'RIFF' && ascii(view, 8, 4) === 'WEBP' && ascii(view, 12, 4) === 'VP8X') {
    return webpAnimation(view)
  }
  return still
}
