import { describe, expect, it } from 'vitest'
import { point, snapToDevice } from './point.js'

const p = point(3, 4)
const q = point(1.5, -2)

describe('point', () => {
  it.each([
    ['+', q, { x: 4.5, y: 2 }],
    ['-', q, { x: 1.5, y: 6 }],
    ['*', 2, { x: 6, y: 8 }],
    ['/', 2, { x: 1.5, y: 2 }],
    ['==', point(3, 4), true],
    ['==', q, false],
    ['!=', q, true],
    ['!=', point(3, 4), false],
  ])('p %s %j', (operation, other, answer) => {
    expect(point(p, operation, other)).toEqual(answer)
  })

  it('leaves its operands alone', () => {
    point(p, '+', q)
    expect(p).toEqual({ x: 3, y: 4 })
  })

  it.each([
    [[p, '%', q], 'point: no operation %'],
    [[p, '+', 2], 'point: not a point: 2'],
    [[p, '*', q], 'point: not a number: [object Object]'],
    [[3, undefined], 'point: expected two numbers: 3, undefined'],
    [[{ x: 1 }, '+', q], 'point: not a point: [object Object]'],
  ])('refuses %j', (args, message) => {
    expect(() => point(...args)).toThrow(message)
  })
})

describe('snapToDevice', () => {
  it.each([
    [point(10.3, 7.7), 1, point(10, 8)],
    [point(10.3, 7.7), 2, point(10.5, 7.5)],
    [point(10.3, 7.7), 1.25, point(10.4, 8)],
    [point(0.5, -0.5), 1, point(1, -0)],
    [point(101, 33), 1.5, point(152 / 1.5, 50 / 1.5)],
  ])('snaps %j at %d', (given, ratio, answer) => {
    expect(snapToDevice(given, ratio)).toEqual(answer)
  })

  it('lands on whole device pixels', () => {
    for (const ratio of [1, 1.25, 1.5, 2, 3]) {
      const snapped = snapToDevice(point(123.456, 78.9), ratio)
      expect(Math.abs(snapped.x * ratio - Math.round(snapped.x * ratio))).toBeLessThan(1e-9)
      expect(Math.abs(snapped.y * ratio - Math.round(snapped.y * ratio))).toBeLessThan(1e-9)
    }
  })
})
