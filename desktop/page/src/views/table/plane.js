// The light table's plane: a card of the shown picture's shape lying on an
// endless dotted plane. A plane is {diamond, space, natural}: the card's
// width plus its height, the frame point under the card's centre, and the
// picture's size in pixels. Every picture shown with the same diamond has the
// same width plus height whatever its shape, so flipping keeps the size the
// user chose. Plain functions, each answering a new plane.

import { point, snapToDevice } from '../../window/point.js'

// 10^(1/6), written out: V8's Math.pow(10, 1 / 6) is one unit in the last
// place above it. Six notches make a factor of ten.
export const zoomNotch = 1.4677992676220695

// The size shown for a picture that has none or failed.
export const emptyNatural = Object.freeze(point(64, 64))

const centreOf = (frame) => point(frame.width / 2, frame.height / 2)
const spread = (natural) => natural.x + natural.y

// The plane a table starts with: a card about half the screen's size in the
// middle of the frame.
export function firstPlane(screen, frame) {
  return { diamond: (screen.width + screen.height) / 2, space: centreOf(frame), natural: emptyNatural }
}

// Zooms to a new diamond so that the plane point under p stays under p. A
// factor of exactly 1 leaves the plane as it was, so a drag that comes back
// to where it began restores the view to the last bit.
export function zoomAbout(plane, diamond, p) {
  const factor = diamond / plane.diamond
  if (factor === 1) return { ...plane, diamond }
  return { ...plane, diamond, space: point(p, '+', point(point(plane.space, '-', p), '*', factor)) }
}

// k notches in (or out, below 0) about p; k may be fractional.
export function zoomNotches(plane, k, p) {
  return zoomAbout(plane, plane.diamond * zoomNotch ** k, p)
}

// One notch about the frame's centre: +1 in, -1 out.
export function zoomStep(plane, step, frame) {
  return zoomNotches(plane, step, centreOf(frame))
}

// Exactly k css pixels for every picture pixel, about the frame's centre.
export function exactly(plane, k, frame) {
  return zoomAbout(plane, k * spread(plane.natural), centreOf(frame))
}

// The card centred and as large as the frame's own width plus height.
export function centreLarge(plane, frame) {
  return { ...plane, space: centreOf(frame), diamond: frame.width + frame.height }
}

// The whole picture inside the frame, centred.
export function fit(plane, frame) {
  const s = Math.min(frame.width / plane.natural.x, frame.height / plane.natural.y)
  return { ...plane, space: centreOf(frame), diamond: s * spread(plane.natural) }
}

// The picture as wide as the frame, centred.
export function width(plane, frame) {
  const s = frame.width / plane.natural.x
  return { ...plane, space: centreOf(frame), diamond: s * spread(plane.natural) }
}

// The card exactly over a rectangle of the frame (the preview window's).
export function cardAt(plane, rectangle) {
  return {
    ...plane,
    space: point(rectangle.x + rectangle.width / 2, rectangle.y + rectangle.height / 2),
    diamond: rectangle.width + rectangle.height,
  }
}

export function pan(plane, d) {
  return { ...plane, space: point(plane.space, '+', d) }
}

// An arrow key: the unit vector u times pan.step times the frame's shorter
// side. A negative step moves the view the way the arrow points.
export function panKey(plane, u, step, frame) {
  return pan(plane, point(u, '*', step * Math.min(frame.width, frame.height)))
}

// css pixels per picture pixel.
export function planeScale(plane) {
  return plane.diamond / spread(plane.natural)
}

// Where the card is drawn: the background's offset, the card's top-left and
// its size, each on whole device pixels so that edges stay sharp.
export function cardPlacement(plane, ratio) {
  const scale = planeScale(plane)
  const space = snapToDevice(plane.space, ratio)
  const card2 = snapToDevice(point(plane.natural, '*', scale), ratio)
  const card1 = snapToDevice(point(space, '-', point(card2, '/', 2)), ratio)
  return { space, card1, card2 }
}
