// The card-on-a-plane bench: a card of a natural size lying on an endless
// dotted plane, zoomed by steps of 1.25 and panned by dragging.

import { point } from '../../window/point.js'

export const zoomStep = 1.25
export const naturalStep = 100
// The arrows stop at this side: a side of 0 empties the card, and a natural
// width plus height of 0 leaves the layout dividing by zero.
export const naturalLeast = 100
export const tile = point(60, 60)

export const spaceTexts = {
  key: (name) => `my key ${name}`,
  rightDoubleClick: 'pointer down: right double click',
  resize: 'on resize! ↘️',
  caption: [
    "This paragraph, and the next, demonstrate a caption beneath the card. They don't affect the dimensions of the card.",
    "Here's a second line, another paragraph tag. They do pan with the card. If the card size changes, such as a zoom in, the text stays the same size and spot beneath the card.",
  ],
}

// The state at the start: the diamond is the screen's width plus height,
// the space point the frame's centre.
export function spaceStart(screen, frame) {
  return { diamond: screen.x + screen.y, zoom: 0.2, space: point(frame.x / 2, frame.y / 2), natural: point(300, 200) }
}

const modulo = (value, by) => ((value % by) + by) % by

// The card's size and place and the plane's dot offset, in css pixels.
export function cardLayout({ diamond, zoom, space, natural }) {
  const scale = (zoom * diamond) / (natural.x + natural.y)
  const width = natural.x * scale
  const height = natural.y * scale
  return {
    width,
    height,
    left: space.x - width / 2,
    top: space.y - height / 2,
    dotsX: modulo(space.x, tile.x),
    dotsY: modulo(space.y, tile.y),
  }
}

export function zoomBy(state, notches) {
  state.zoom *= zoomStep ** notches
}

// A key press on the bench: changes the state and answers what goes to the
// console ("" for nothing) and whether the key's default is suppressed and
// full screen left.
export function spaceKey(state, event, platform) {
  const command = platform === 'mac' ? event.metaKey : event.ctrlKey
  const reshape = (by) => {
    const natural = point(state.natural, '+', by)
    state.natural = point(Math.max(naturalLeast, natural.x), Math.max(naturalLeast, natural.y))
  }
  const arrows = {
    ArrowLeft: () => reshape(point(-naturalStep, 0)),
    ArrowRight: () => reshape(point(naturalStep, 0)),
    ArrowUp: () => reshape(point(0, naturalStep)),
    ArrowDown: () => reshape(point(0, -naturalStep)),
  }
  if (arrows[event.key]) {
    arrows[event.key]()
    return { line: spaceTexts.key(event.key) }
  }
  if (command && event.key.toLowerCase() === 's') return { line: spaceTexts.key('Ctrl+S'), suppress: true }
  if (event.key === '+') {
    zoomBy(state, 1)
    return { line: '' }
  }
  if (event.key === '-') {
    zoomBy(state, -1)
    return { line: '' }
  }
  if (event.key === 'Escape') return { line: '', leaveFullscreen: true }
  const named = { f: 'F', q: 'Q', PageUp: 'PageUp', PageDown: 'PageDown' }
  if (named[event.key]) return { line: spaceTexts.key(named[event.key]) }
  return { line: '' }
}
