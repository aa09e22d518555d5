// The raw answer of thumbnail_render and thumbnail_natural: five unsigned
// 32-bit little-endian numbers (width, height, gamut, natural width, natural
// height), then width x height RGBA pixels, rows top to bottom.

import { shownContext } from './picture_scaling.js'

export const replyHeaderBytes = 20

// Reads a reply (an ArrayBuffer, or a byte view of one) without copying: the
// pixels are a clamped byte view over the reply's own buffer, ready for
// ImageData. A reply too short for its header or for the pixels it announces
// is refused rather than painted from bytes that are not there.
export function readThumbnailReply(reply) {
  const buffer = ArrayBuffer.isView(reply) ? reply.buffer : reply
  const start = ArrayBuffer.isView(reply) ? reply.byteOffset : 0
  const length = ArrayBuffer.isView(reply) ? reply.byteLength : reply?.byteLength
  if (!(buffer instanceof ArrayBuffer)) throw new Error('thumbnail: expected the raw bytes of a picture')
  if (length < replyHeaderBytes) {
    throw new Error(`thumbnail: a reply of ${length} bytes is shorter than its ${replyHeaderBytes}-byte header`)
  }
  const header = new DataView(buffer, start, replyHeaderBytes)
  const width = header.getUint32(0, true)
  const height = header.getUint32(4, true)
  const pixelBytes = width * height * 4
  if (length - replyHeaderBytes !== pixelBytes) {
    throw new Error(`thumbnail: a reply of ${length} bytes does not hold ${width} by ${height} pixels`)
  }
  return {
    width,
    height,
    gamut: header.getUint32(8, true) === 0 ? 'srgb' : 'display-p3',
    naturalWidth: header.getUint32(12, true),
    naturalHeight: header.getUint32(16, true),
    pixels: new Uint8ClampedArray(buffer, start + replyHeaderBytes, pixelBytes),
  }
}

// Paints a read reply into a 2D context at its top-left corner, as image data
// in the reply's own colour space.
export function paintReply(context, reply) {
  const image = new ImageData(reply.pixels, reply.width, reply.height, { colorSpace: reply.gamut })
  context.putImageData(image, 0, 0)
}

// A canvas of the reply's size holding its pixels, its context in the
// display's colour space: what stands for a picture the core decoded.
export function replyCanvas(reply, gamut) {
  const canvas = document.createElement('canvas')
  canvas.width = reply.width
  canvas.height = reply.height
  paintReply(shownContext(canvas, { colorSpace: gamut }), reply)
  return canvas
}
