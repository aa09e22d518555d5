// Pictures the core draws at the size they are shown, and draws again,
// sharper, when the zoom asks for more pixels than they have: drawings, which
// are drawn afresh at every size, and raster pictures too large for the web
// engine to decode and paint without holding the page. A 16384 by 16384 PNG is
// a gigabyte of pixels: its first paint alone held the page's thread for a
// third of a second on a quiet machine and for seconds on a busy one, while
// the core brings it down to the size shown row by row, off the page. The page
// then holds a canvas of about the size shown, never more than
// `drawnPixelsAtMost`. Plain functions and one small queue for each picture,
// so that the rule is tested without a display.
//
// A size is asked for as a spread: the width plus the height the picture is
// shown at, in device pixels. Every picture shown with the same diamond on the
// table has the same spread, whatever its shape.

import { point } from '../window/point.js'

// Raster pictures of more pixels than this (a 256 MiB decode) are drawn by
// the core at the size shown; the others are the engine's to decode whole.
export const enginePixelsAtMost = 2 ** 26

// The most pixels the page holds of a picture drawn at a size.
export const drawnPixelsAtMost = 2 ** 26

// A redraw is asked for only when it adds more than this to the spread: a
// first drawing's fit lands up to a beam's rounding and a pixel a side from
// the spread asked.
export const spreadSlack = 3

export const largerThanEngine = (size) => size.x * size.y > enginePixelsAtMost

const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]

// Whether the core's decoder reads a raster picture of these first bytes at
// a size: a PNG or a JPEG (it has no WebP reader, so a WebP stays the
// engine's whatever its size).
export function coreDrawsRaster(bytes) {
  const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes, 0, Math.min(8, bytes.byteLength)) : bytes
  if (view.length >= 8 && pngSignature.every((byte, i) => view[i] === byte)) return true
  return view.length >= 3 && view[0] === 0xff && view[1] === 0xd8 && view[2] === 0xff
}

// The size the core draws a picture of that natural size at to show it at
// `spread`, and the scale of each side: in proportion, each side rounded and
// at least 1, no raster picture past its own size (`enlarges` false), and no
// picture past `drawnPixelsAtMost`.
export function drawnSize(natural, spread, { enlarges }) {
  let scale = spread / (natural.x + natural.y)
  if (!enlarges) scale = Math.min(scale, 1)
  const pixels = natural.x * natural.y * scale * scale
  if (pixels > drawnPixelsAtMost) scale *= Math.sqrt(drawnPixelsAtMost / pixels)
  return { scale, size: point(Math.max(1, Math.round(natural.x * scale)), Math.max(1, Math.round(natural.y * scale))) }
}

// The spread of a first drawing, before the picture's shape is known: the
// shown spread, no larger than a square of `drawnPixelsAtMost` would have.
export const firstSpread = (spread) => Math.max(2, Math.min(Math.round(spread), 2 * Math.floor(Math.sqrt(drawnPixelsAtMost))))

// The beam of the fit "DiamondFit" that brings a picture to `spread`: that
// fit makes width plus height 1.75 beams (its reference box is a beam by
// three quarters of one), never past the picture's own size.
export const diamondBeam = (spread) => Math.max(1, Math.round(spread / 1.75))

const spreadOf = (size) => size.x + size.y

// The core's command and arguments that draw the picture at `path` for
// `spread`: before its natural size is known, a fit to the spread, which the
// core never takes past the picture's own size; once it is known, a drawing
// scaled to the size drawnSize gives (past its own size too), or a raster
// picture's fit to that size. screen: its size in css pixels, which the
// command takes whatever the fit.
export function drawRequest({ path, natural, drawing, spread, screen, gamut }) {
  if (natural && drawing) {
    return { command: 'thumbnail_natural', args: { path, gamut, scale: drawnSize(natural, spread, { enlarges: true }).scale } }
  }
  const fitted = natural ? spreadOf(drawnSize(natural, spread, { enlarges: false }).size) : firstSpread(spread)
  return {
    command: 'thumbnail_render',
    args: { path, fit: 'DiamondFit', beam: diamondBeam(fitted), screenWidth: screen.x, screenHeight: screen.y, backingPerCss: 1, gamut },
  }
}

// Whether a picture drawn at `drawn` (a size) is drawn again for `wanted`:
// only for more pixels, never for fewer, and never at or past a spread the
// core refused (`refused`).
export function asksForMore(drawn, wanted, refused = Infinity) {
  const spread = wanted.x + wanted.y
  return spread > drawn.x + drawn.y + spreadSlack && spread < refused
}

// One picture's redraws, one at a time: an ask made while one runs waits, and
// a later ask takes its place, so the latest zoom wins and no zoom between is
// drawn. draw(spread) answers a promise; its failure is its own to tell.
export function makeRedraws(draw) {
  let running = false
  let waiting

  function run(spread) {
    running = true
    Promise.resolve()
      .then(() => draw(spread))
      .catch(() => {})
      .finally(() => {
        running = false
        if (waiting === undefined) return
        const next = waiting
        waiting = undefined
        run(next)
      })
  }

  function ask(spread) {
    if (running) waiting = spread
    else run(spread)
  }

  return { ask, busy: () => running }
}
