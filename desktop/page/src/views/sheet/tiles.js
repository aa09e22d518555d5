// How a thumbnail is made and sized: its kind from the file-type table, its
// display size from the sheet's fit, its canvas against the pixels at hand,
// and the two ways of drawing into it (stretched edges for a native reply a
// pixel short, halving steps for a page decode).

import { decodedWithin } from '../../images/engine_decode.js'
import { backingLength, halvingDraw as scaledDraw } from '../../images/picture_scaling.js'
import { thumbnailKind } from '../../lib/file_types.js'
import { point } from '../../window/point.js'

export { backingLength, fitSize, halvedSize, pixelTarget } from '../../images/picture_scaling.js'

// "img", "native" or "page" as the file-type table says on this platform,
// else "refused".
export function tileKind(extension, platform) {
  return thumbnailKind(extension, platform) || 'refused'
}

// Sizes the canvas for a display size (css pixels) against a pixel size;
// answers its bytes.
export function sizeCanvas(canvas, display, pixels, ratio) {
  canvas.width = backingLength(display.x, pixels.x, ratio)
  canvas.height = backingLength(display.y, pixels.y, ratio)
  canvas.style.width = `${display.x}px`
  canvas.style.height = `${display.y}px`
  return canvas.width * canvas.height * 4
}

// Stretches the last row and column of the w by h pixels painted at the
// top-left over what the canvas has beyond them, so that a canvas a pixel or
// two larger than its pixels shows no empty strip.
export function extendEdges(context, canvas, w, h) {
  const smoothing = context.imageSmoothingEnabled
  context.imageSmoothingEnabled = false // a copy of one line, not a blend with its empty neighbour
  if (canvas.height > h) context.drawImage(canvas, 0, h - 1, canvas.width, 1, 0, h, canvas.width, canvas.height - h)
  if (canvas.width > w) context.drawImage(canvas, w - 1, 0, 1, canvas.height, w, 0, canvas.width - w, canvas.height)
  context.imageSmoothingEnabled = smoothing
}

// A picture's own size, read from an element of its own outside the
// document, as the light table reads it: an SVG in a laid-out cell can answer
// the size the cell gave it rather than the one its width and height say.
export async function ownSize(url) {
  const image = document.createElement('img')
  image.src = url
  try {
    await decodedWithin(image)
    return point(image.naturalWidth, image.naturalHeight)
  } finally {
    image.removeAttribute('src')
  }
}

// A picture's size as its header gives it, turned as its orientation says,
// from an element of its own outside the document that loads the file and
// decodes none of its pixels; 0 by 0 when the engine cannot read it.
export function headerSize(url) {
  const image = document.createElement('img')
  return new Promise((resolve) => {
    image.onload = () => resolve(point(image.naturalWidth, image.naturalHeight))
    image.onerror = () => resolve(point(0, 0))
    image.src = url
  }).finally(() => image.removeAttribute('src'))
}

const newCanvas = () => document.createElement('canvas')

// Draws as picture_scaling.js's halvingDraw does, on scratch canvases of the
// page.
export function halvingDraw(context, source, natural, target, makeCanvas = newCanvas) {
  scaledDraw(context, source, natural, target, makeCanvas)
}
