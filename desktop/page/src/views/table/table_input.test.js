import { describe, expect, it } from 'vitest'
import { point } from '../../window/point.js'
import { dragKind, keyAction, pressKind, wheelAction } from './table_input.js'

const key = (value, modifiers = {}) => ({ key: value, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...modifiers })
const ctrl = { ctrlKey: true }
const meta = { metaKey: true }

describe('the table\'s keys', () => {
  it.each([
    [key('q'), { log: 'table: q does nothing yet' }],
    [key('q', ctrl), undefined],
    [key('i'), { information: true }],
    [key('i', meta), undefined],
    [key('r'), { rasterized: true }],
    [key('s', ctrl), { log: 'table: ctrl+s does nothing yet', cancel: true }],
    [key('s', meta), { log: 'table: ctrl+s does nothing yet', cancel: true }],
    [key('s'), undefined],
    [key('PageDown'), { flip: 1 }],
    [key('PageUp'), { flip: -1 }],
    [key('ArrowRight', ctrl), { flip: 1 }],
    [key('ArrowDown', meta), { flip: 1 }],
    [key('ArrowLeft', ctrl), { flip: -1 }],
    [key('ArrowUp', ctrl), { flip: -1 }],
    [key('ArrowLeft'), { pan: point(-1, 0) }],
    [key('ArrowRight'), { pan: point(1, 0) }],
    [key('ArrowUp'), { pan: point(0, -1) }],
    [key('ArrowDown', { shiftKey: true }), { pan: point(0, 1) }],
    [key('+'), { zoom: 1 }],
    [key('='), { zoom: 1 }],
    [key('-'), { zoom: -1 }],
    [key(' '), { centreLarge: true }],
    [key(' ', ctrl), undefined],
    [key('f'), { fit: true }],
    [key('F'), undefined],
    [key('w'), { width: true }],
    [key('1'), { exactly: 1 }],
    [key('6'), { exactly: 6 }],
    [key('6', ctrl), undefined],
    [key('7'), undefined],
    [key('0'), undefined],
    [key('Home'), undefined],
  ])('%j', (event, action) => {
    expect(keyAction(event)).toEqual(action)
  })
})

describe('the table\'s wheel', () => {
  const wheel = (deltaX, deltaY, modifiers = {}) => ({ deltaX, deltaY, ctrlKey: false, metaKey: false, shiftKey: false, ...modifiers })
  it.each([
    [wheel(0, 100), { flip: 1 }],
    [wheel(0, -100), { flip: -1 }],
    [wheel(3, 0), { flip: 1 }],
    [wheel(-3, 0), { flip: -1 }],
    // Either delta above 0 counts as towards the user.
    [wheel(-3, 2), { flip: 1 }],
    [wheel(0, 100, ctrl), { zoom: -1 }],
    [wheel(0, -100, meta), { zoom: 1 }],
    [wheel(0, 100, { shiftKey: true }), { gamma: -0.1 }],
    [wheel(-100, 0, { shiftKey: true }), { gamma: 0.1 }],
    [wheel(0, 100, { shiftKey: true, ctrlKey: true }), { zoom: -1 }],
    // A touchpad's end of a gesture turns nothing.
    [wheel(0, 0), undefined],
  ])('%j', (event, action) => {
    expect(wheelAction(event, 0.1)).toEqual(action)
  })
})

describe('the table\'s presses', () => {
  it.each([
    [{ button: 0, buttons: 1 }, 1, 'drag'],
    [{ button: 0, buttons: 1 }, 2, 'ignore'],
    // The left button's second click with the right one also down drags.
    [{ button: 0, buttons: 3 }, 2, 'drag'],
    [{ button: 0, buttons: 1 }, 3, 'drag'],
    [{ button: 2, buttons: 2 }, 1, 'drag'],
    [{ button: 2, buttons: 2 }, 2, 'right double'],
    [{ button: 1, buttons: 4 }, 2, 'drag'],
  ])('%j with %d clicks', (event, clicks, kind) => {
    expect(pressKind(event, clicks)).toBe(kind)
  })

  it.each([
    [{ button: 2, shift: true }, 'gamma'],
    [{ button: 2, shift: false }, 'zoom'],
    [{ button: 0, shift: true }, 'pan'],
    [{ button: 1, shift: false }, 'pan'],
  ])('a drag %j', (drag, kind) => {
    expect(dragKind(drag)).toBe(kind)
  })
})
