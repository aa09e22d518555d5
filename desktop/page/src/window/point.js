// Points and sizes in css pixels: plain {x, y} records, made and combined by
// one function so that every module writes its arithmetic the same way.

import { shown } from '../lib/shown.js'

const isPoint = (value) => value !== null && typeof value === 'object' && typeof value.x === 'number' && typeof value.y === 'number'

// point(a, b) makes (a, b); point(p, "+" | "-", q) adds or subtracts two
// points; point(p, "*" | "/", k) scales both coordinates; point(p, "==" |
// "!=", q) compares them.
export function point(first, operation, other) {
  if (typeof first === 'number') {
    if (typeof operation !== 'number') throw new Error(`point: expected two numbers: ${shown(first)}, ${shown(operation)}`)
    return { x: first, y: operation }
  }
  if (!isPoint(first)) throw new Error(`point: not a point: ${shown(first)}`)
  const withPoint = (make) => {
    if (!isPoint(other)) throw new Error(`point: not a point: ${shown(other)}`)
    return make(other)
  }
  const withNumber = (make) => {
    if (typeof other !== 'number') throw new Error(`point: not a number: ${shown(other)}`)
    return make(other)
  }
  switch (operation) {
    case '+':
      return withPoint((q) => ({ x: first.x + q.x, y: first.y + q.y }))
    case '-':
      return withPoint((q) => ({ x: first.x - q.x, y: first.y - q.y }))
    case '*':
      return withNumber((k) => ({ x: first.x * k, y: first.y * k }))
    case '/':
      return withNumber((k) => ({ x: first.x / k, y: first.y / k }))
    case '==':
      return withPoint((q) => first.x === q.x && first.y === q.y)
    case '!=':
      return withPoint((q) => first.x !== q.x || first.y !== q.y)
    default:
      throw new Error(`point: no operation ${shown(operation)}`)
  }
}

const deviceRatio = () => globalThis.devicePixelRatio || 1

// Rounds each coordinate to whole device pixels, so that edges land on the
// screen's own pixels instead of being smeared across two.
export function snapToDevice(p, ratio = deviceRatio()) {
  return { x: Math.round(p.x * ratio) / ratio, y: Math.round(p.y * ratio) / ratio }
}
