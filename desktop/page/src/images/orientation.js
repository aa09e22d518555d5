// Pictures the page turns upright itself: a WebP whose EXIF chunk gives an
// orientation, which the engine decodes as it is stored (WebKitGTK 2.50
// turns a JPEG by its orientation, in an image element and in
// createImageBitmap, but not a WebP). The page asks the engine once whether
// it turns a WebP, so that an engine that learns to does not have its
// pictures turned twice. Plain functions of sizes and canvases, shared by
// the page and the decoder workers (page_decoder.js).
//
// `turn` is an EXIF orientation, 1 to 8: 1 upright, 2 mirrored, 3 upside
// down, 4 mirrored upside down, 5 to 8 lying on a side (5 and 7 mirrored).

import { point } from '../window/point.js'
import { halvingDraw, shownContext } from './picture_scaling.js'

export const upright = 1

// The size the picture is stored at, from its upright size (or back: the
// swap is its own inverse).
export const storedSize = (size, turn) => (turn >= 5 ? point(size.y, size.x) : size)

// The transform (a, b, c, d, e, f of setTransform) that draws a picture as
// stored, at (0, 0) and its stored size, upright into a canvas of the
// upright size.
export function orientationTransform(turn, { x: w, y: h }) {
  switch (turn) {
    case 2: return [-1, 0, 0, 1, w, 0]
    case 3: return [-1, 0, 0, -1, w, h]
    case 4: return [1, 0, 0, -1, 0, h]
    case 5: return [0, 1, 1, 0, 0, 0]
    case 6: return [0, 1, -1, 0, w, 0]
    case 7: return [0, -1, -1, 0, w, h]
    case 8: return [0, -1, 1, 0, 0, h]
    default: return [1, 0, 0, 1, 0, 0]
  }
}

// Draws the source, decoded as stored (its size `decoded`), upright into the
// context at the canvas's size `target` (upright), through the halving
// steps of picture_scaling.js.
export function uprightDraw(context, source, decoded, target, turn, makeCanvas) {
  if (turn === upright) {
    halvingDraw(context, source, decoded, target, makeCanvas)
    return
  }
  context.save()
  try {
    context.setTransform(...orientationTransform(turn, target))
    halvingDraw(context, source, decoded, storedSize(target, turn), makeCanvas)
  } finally {
    context.restore()
  }
}

// A canvas of the picture upright at its own size, drawn from the source
// decoded as stored (its size `stored`); undefined where the engine gives no
// canvas that large.
export function uprightCanvas(source, stored, turn, makeCanvas) {
  const size = storedSize(stored, turn)
  const canvas = makeCanvas()
  canvas.width = size.x
  canvas.height = size.y
  const context = shownContext(canvas)
  if (!context) {
    canvas.width = canvas.height = 0
    return undefined
  }
  uprightDraw(context, source, stored, size, turn, makeCanvas)
  return canvas
}

// A WebP 2 by 1 pixels, lossless, whose EXIF chunk says orientation 6: an
// engine that turns WebPs decodes it 1 by 2.
const probeWebp =
  'UklGRlAAAABXRUJQVlA4WAoAAAAIAAAAAQAAAAAAVlA4TA8AAAAvAQAAAAcQ/Y/+ByKi/wEARVhJRhoAAABJSSoACAAAAAEAEgEDAAEAAAAGAAAAAAAAAA=='

// decode(blob, options): createImageBitmap's shape. Answers whether the
// engine turns a WebP by its EXIF orientation; false when it cannot decode
// the probe (nothing then is turned twice: the page turns it).
export async function engineTurnsWebp(decode = (blob, options) => createImageBitmap(blob, options)) {
  const bytes = Uint8Array.from(atob(probeWebp), (c) => c.charCodeAt(0))
  try {
    const bitmap = await decode(new Blob([bytes], { type: 'image/webp' }), { imageOrientation: 'from-image' })
    const turned = bitmap.width === 1 && bitmap.height === 2
    bitmap.close?.()
    return turned
  } catch {
    return false
  }
}

let engineAnswer

// The turn the page gives a picture of that orientation: none where the
// engine turns it already. Asks the engine once per page.
export async function pageTurn(orientation) {
  if (orientation === upright) return upright
  engineAnswer ??= engineTurnsWebp()
  return (await engineAnswer) ? upright : orientation
}
