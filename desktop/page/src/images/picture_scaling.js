// How a "page" thumbnail is scaled: its display size from the sheet's fit,
// its pixel target and canvas against the pixels at hand, and the halving
// steps that bring a large picture down to it. Plain functions of numbers and
// canvases, shared by the page and by the decoder workers (page_decoder.js),
// so that a picture comes out the same wherever it is decoded.

import { fit } from '../lib/fit.js'
import { point } from '../window/point.js'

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

// The context of a canvas that stays in the page to be shown (a thumbnail,
// a picture on the table), held in memory rather than on the GPU. WebKitGTK
// 2.50 shows nothing of a GPU canvas whose layer it made anew, as it does
// for every canvas of the sheet when the sheet shows again after the light
// table, until the canvas is drawn into again: a page of thumbnails 360
// pixels wide came back blank, for good. A canvas said to be read often is
// drawn by the CPU and shown from its own pixels.
export function shownContext(canvas, options = {}) {
  return canvas.getContext('2d', { ...options, willReadFrequently: true })
}

// The backing size of a canvas shown at a display size against a pixel size.
export function canvasSize(display, pixels, ratio) {
  return point(backingLength(display.x, pixels.x, ratio), backingLength(display.y, pixels.y, ratio))
}

// The pixel target of a picture of that natural size on the sheet ({fit,
// beam, screen, ratio}): its display size times the device pixel ratio,
// never more pixels than the picture has, each side at least 1.
export function pixelTarget(natural, sheet) {
  const { scale, display } = fitSize(natural, sheet)
  const perCss = Math.min(sheet.ratio, 1 / scale)
  return { display, target: point(Math.max(1, Math.round(display.x * perCss)), Math.max(1, Math.round(display.y * perCss))) }
}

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
// smallest canvas that holds it. makeCanvas() answers an empty canvas (an
// element in the page, an OffscreenCanvas in a worker).
export function halvingDraw(context, source, natural, target, makeCanvas) {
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
