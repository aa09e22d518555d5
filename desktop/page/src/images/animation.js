// Whether a picture animates where the engine shows it, from its bytes: a
// GIF of more than one image, a PNG whose animation control chunk counts more
// than one frame, a WebP whose extended header sets its animation flag. The
// engine decodes an animation's frames while it shows it, long after its
// first was decoded, so such a picture stays in the engine for as long as it
// is on the screen. Reads only the bytes it holds: a file cut short answers
// what its bytes show.

import { apngFrameCount } from './engine_faults.js'

const viewOf = (bytes) =>
  bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)

const ascii = (bytes, at, length) => String.fromCharCode(...bytes.subarray(at, at + length))

const gifExtension = 0x21
const gifImage = 0x2c
const colourTableFlag = 0x80

// The end of a run of sub-blocks (each a length byte and that many bytes,
// ended by an empty one) that begins at `at`; past the bytes when cut short.
function subBlocksEnd(bytes, at) {
  while (at < bytes.length && bytes[at] !== 0) at += 1 + bytes[at]
  return at + 1
}

const colourTableBytes = (packed) => (packed & colourTableFlag ? 3 * 2 ** ((packed & 7) + 1) : 0)

// How many images a GIF holds, counting no further than `enough`.
function gifImages(bytes, enough) {
  let at = 13 + colourTableBytes(bytes[10])
  let images = 0
  while (at < bytes.length && images < enough) {
    const block = bytes[at]
    if (block === gifImage) {
      images += 1
      if (at + 10 > bytes.length) break
      at += 10 + colourTableBytes(bytes[at + 9])
      at = subBlocksEnd(bytes, at + 1) // after the code size byte
    } else if (block === gifExtension) {
      at = subBlocksEnd(bytes, at + 2) // after the label
    } else {
      break // the trailer, or bytes that are no block
    }
  }
  return images
}

const vp8xAnimationFlag = 0x02

// bytes: the whole file, an ArrayBuffer or a typed array.
export function animates(bytes) {
  const view = viewOf(bytes)
  if (view.length >= 13 && (ascii(view, 0, 6) === 'GIF87a' || ascii(view, 0, 6) === 'GIF89a')) {
    return gifImages(view, 2) > 1
  }
  const frames = apngFrameCount(view)
  if (frames !== undefined) return frames > 1
  if (view.length >= 21 && ascii(view, 0, 4) === 'RIFF' && ascii(view, 8, 4) === 'WEBP' && ascii(view, 12, 4) === 'VP8X') {
    return (view[20] & vp8xAnimationFlag) !== 0
  }
  return false
}
