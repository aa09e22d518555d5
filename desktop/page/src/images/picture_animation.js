// Whether a picture the web engine shows itself animates, and how long its
// frames take once through, read from its bytes: an animation goes on
// decoding frames where it is shown, long after its first one is painted.
// GIFs only: they are the sheet's one engine-drawn type that animates.
//
// Reads only the bytes it holds: a file cut short counts every frame it
// begins, since the engine may show one it holds only part of.

const u16le = (bytes, at) => bytes[at] | (bytes[at + 1] << 8)

// The engine shows a frame of 10 ms or less for 100 ms.
export const shortestFrame = 100
const frameTime = (centiseconds) => (centiseconds * 10 <= 10 ? shortestFrame : centiseconds * 10)

const still = { frames: 1, playMilliseconds: 0 }

const isGif = (bytes) =>
  bytes.length >= 6 && bytes[0] === 0x47 && bytes[1] === 0x49 && bytes[2] === 0x46 && bytes[3] === 0x38 &&
  (bytes[4] === 0x37 || bytes[4] === 0x39) && bytes[5] === 0x61

// The end of the data sub-blocks from `at` (each a length byte and that many
// bytes, a length of 0 closing them), or undefined past the bytes held.
function afterSubBlocks(bytes, at) {
  while (at < bytes.length) {
    const length = bytes[at]
    if (length === 0) return at + 1
    at += 1 + length
  }
  return undefined
}

const colourTableBytes = (packed) => (packed & 0x80 ? 3 * 2 ** ((packed & 0x07) + 1) : 0)

// {frames, playMilliseconds}: the frames a GIF begins, and the time they
// take once through; a picture of another type, or of one frame, is still.
export function pictureAnimation(bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes)
  if (!isGif(view) || view.length < 13) return still
  let frames = 0
  let playMilliseconds = 0
  let delay = 0 // of the frame the next image descriptor begins
  let at = 13 + colourTableBytes(view[10])
  while (at < view.length) {
    const block = view[at]
    if (block === 0x3b) break
    if (block === 0x21) {
      if (at + 1 >= view.length) break
      if (view[at + 1] === 0xf9 && at + 6 < view.length && view[at + 2] >= 4) delay = u16le(view, at + 4)
      const next = afterSubBlocks(view, at + 2)
      if (next === undefined) break
      at = next
    } else if (block === 0x2c) {
      if (at + 10 > view.length) break
      frames += 1
      playMilliseconds += frameTime(delay)
      delay = 0
      const next = afterSubBlocks(view, at + 10 + colourTableBytes(view[at + 9]) + 1)
      if (next === undefined) break
      at = next
    } else {
      break // a block no GIF holds: nothing after it is read
    }
  }
  return frames > 1 ? { frames, playMilliseconds } : still
}
