// What the light table does with a key, a turn of the wheel and a press of a
// pointer: each event becomes one action record, which the table then carries
// out. The browsing shell has already taken Escape, h, g, v, t and the
// Shift gamma keys before a key reaches here.

import { point } from '../../window/point.js'

const withControl = (event) => event.ctrlKey || event.metaKey

const pans = {
  ArrowLeft: point(-1, 0),
  ArrowRight: point(1, 0),
  ArrowUp: point(0, -1),
  ArrowDown: point(0, 1),
}

// The action of a key, or undefined for a key the table does not take.
// Actions: {log}, {information}, {rasterized}, {flip: ±1}, {pan: unit},
// {zoom: ±1}, {centreLarge}, {fit}, {width}, {exactly: k}; `cancel` asks
// that the key's own default be stopped.
export function keyAction(event) {
  const control = withControl(event)
  const { key } = event
  if (control) {
    if (key === 's') return { log: 'table: ctrl+s does nothing yet', cancel: true }
    if (key === 'ArrowRight' || key === 'ArrowDown') return { flip: 1 }
    if (key === 'ArrowLeft' || key === 'ArrowUp') return { flip: -1 }
  }
  if (key === 'PageDown') return { flip: 1 }
  if (key === 'PageUp') return { flip: -1 }
  if (Object.hasOwn(pans, key)) return { pan: pans[key] }
  if (key === '+' || key === '=') return { zoom: 1 }
  if (key === '-') return { zoom: -1 }
  if (control) return undefined
  switch (key) {
    case 'q':
      return { log: 'table: q does nothing yet' }
    case 'i':
      return { information: true }
    case 'r':
      return { rasterized: true }
    case ' ':
      return { centreLarge: true }
    case 'f':
      return { fit: true }
    case 'w':
      return { width: true }
    default:
      if (/^[1-6]$/.test(key)) return { exactly: Number(key) }
      return undefined
  }
}

// The action of a turn of the wheel: towards the user is a delta above 0
// either way. With Ctrl it zooms, with Shift it steps the gamma, else it
// flips. A turn with no delta at all is not a turn, and does nothing.
export function wheelAction(event, gammaWheel) {
  if (event.deltaX === 0 && event.deltaY === 0) return undefined
  const towards = event.deltaX > 0 || event.deltaY > 0
  if (withControl(event)) return { zoom: towards ? -1 : 1 }
  if (event.shiftKey) return { gamma: towards ? -gammaWheel : gammaWheel }
  return { flip: towards ? 1 : -1 }
}

const leftButton = 0
const rightButton = 2

// What a press on the frame starts, given how many clicks the press counts:
// "ignore" for the second press of a left double click (the double click
// itself goes back to the sheet), "right double" for the second press of a
// right one, else "drag".
export function pressKind({ button, buttons }, clicks) {
  if (clicks === 2 && button === leftButton && buttons === 1) return 'ignore'
  if (clicks === 2 && button === rightButton) return 'right double'
  return 'drag'
}

// What a move of the dragging pointer does: a Shift right drag sets the
// gamma, a right drag zooms about the press point, any other drag pans.
export function dragKind(drag) {
  if (drag.button === rightButton) return drag.shift ? 'gamma' : 'zoom'
  return 'pan'
}
