// How a thumbnail is made and sized: its kind from the file-type table, its
// display size from the sheet's fit, its canvas against the pixels at hand,
// and the two ways of drawing into it (stretched edges for a native reply a
// pixel short, halving steps for a page decode).

import { fit } from '../../lib/fit.js'
import { thumbnailKind } from '../../lib/file_types.js'
import { point } from '../../window/point.js'

// "img", "native" or "page" as the file-type table says on this platform,
// else "refused".
export function tileKind(extension, platform) {
  return thumbnailKind(extension, platform) || 'refused'
}

// {fit, beam, screen} of the sheet: the page fit of a natural size, answering
// its scale and the display size in css pixels.
export function fitSize(natural, { fit: name, beam, screen }) {
  const fitted = fit({ fit: name, width: natural.x, height: natural.y, beam, screenWidth: screen.x, screenHeight: screen.y })
  return { scale: fitted.scale, display: point(fitted.width, fitted.height) }
}

// One side of a canvas in backing pixels: the css length at the device pixel
// ratio, unless that passes the pixels at hand by more than the ratio; so a
// canvas is never larger than its pixels plus one device pixel ratio.
export function backingLength(css, pixels, ratio) {
  const backing = Math.round(css * ratio)
  return backing - pixels > ratio ? pixels : backing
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
    await image.decode()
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

// The size halvingDraw's halving steps bring a picture of that natural size
// to before its last draw at the target size: each side halved, rounded up,
// while the width is more than twice the target's.
export function halvedSize(natural, target) {
  let size = natural
  while (size.x > 2 * target.x) size = point(Math.ceil(size.x / 2), Math.ceil(size.y / 2))
  return size
}

// Draws the source (natural size) into the context at the target size, first
// halving it on two scratch canvases in turn while it is more than twice the
// target's width: the last downscale is then at most a factor of two, so a
// large picture shrinks without aliasing, and every step draws on the
// smallest canvas that holds it.
export function halvingDraw(context, source, natural, target, makeCanvas = newCanvas) {
  const scratch = [makeCanvas(), makeCanvas()]
  let current = source
  let size = natural
  let turn = 0
  while (size.x > 2 * target.x) {
    const half = point(Math.ceil(size.x / 2), Math.ceil(size.y / 2))
    const next = scratch[turn]
    turn = 1 - turn
    next.width = half.x
    next.height = half.y
    const step = next.getContext('2d')
    step.imageSmoothingQuality = 'high'
    step.drawImage(current, 0, 0, half.x, half.y)
    current = next
    size = half
  }
  context.imageSmoothingQuality = 'high'
  context.drawImage(current, 0, 0, target.x, target.y)
  for (const canvas of scratch) {
    canvas.width = 0
    canvas.height = 0
  }
}
