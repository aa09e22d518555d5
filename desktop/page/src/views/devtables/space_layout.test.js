import { describe, expect, it } from 'vitest'
import { point } from '../../window/point.js'
import { cardLayout, spaceKey, spaceStart } from './space_layout.js'

const start = () => spaceStart(point(1920, 1080), point(1920, 1080))
const press = (state, key, extra = {}) => spaceKey(state, { key, ...extra }, 'linux')

describe('the card on a plane', () => {
  it('starts in the frame centre at a fifth of the diamond', () => {
    const card = cardLayout(start())
    expect(card.width).toBeCloseTo(360)
    expect(card.height).toBeCloseTo(240)
    expect(card.left).toBeCloseTo(960 - 180)
    expect(card.top).toBeCloseTo(540 - 120)
  })

  it('grows 1.25 times a press of +, about 3.81 times after six', () => {
    const state = start()
    const before = cardLayout(state).width
    for (let i = 0; i < 6; i += 1) press(state, '+')
    expect(cardLayout(state).width / before).toBeCloseTo(3.8147, 4)
    press(state, '-')
    expect(cardLayout(state).width / before).toBeCloseTo(1.25 ** 5, 6)
  })

  it('makes the card square with one press of the left arrow', () => {
    const state = start()
    expect(press(state, 'ArrowLeft').line).toBe('my key ArrowLeft')
    expect(state.natural).toEqual(point(200, 200))
    const card = cardLayout(state)
    expect(card.width).toBeCloseTo(card.height)
  })

  // Five left presses from 300 x 200 once took the width plus height to 0.
  it.each([
    ['ArrowLeft', 5, point(100, 200)],
    ['ArrowDown', 4, point(300, 100)],
    ['ArrowRight', 3, point(600, 200)],
    ['ArrowUp', 2, point(300, 400)],
  ])('%s pressed %i times from 300 x 200 gives %j and a card of positive size', (key, presses, natural) => {
    const state = start()
    for (let i = 0; i < presses; i += 1) expect(press(state, key).line).toBe(`my key ${key}`)
    expect(state.natural).toEqual(natural)
    const card = cardLayout(state)
    for (const value of Object.values(card)) expect(Number.isFinite(value)).toBe(true)
    expect(card.width).toBeGreaterThan(0)
    expect(card.height).toBeGreaterThan(0)
  })

  it('reshapes again from the smallest card', () => {
    const state = start()
    for (let i = 0; i < 8; i += 1) press(state, 'ArrowLeft')
    press(state, 'ArrowRight')
    expect(state.natural).toEqual(point(200, 200))
    const card = cardLayout(state)
    expect(card.width).toBeCloseTo(card.height)
  })

  it('moves the dots with the card', () => {
    const state = { ...start(), space: point(-10, 130) }
    expect(cardLayout(state)).toMatchObject({ dotsX: 50, dotsY: 10 })
  })

  it.each([
    ['f', {}, 'my key F'],
    ['q', {}, 'my key Q'],
    ['PageUp', {}, 'my key PageUp'],
    ['PageDown', {}, 'my key PageDown'],
    ['s', { ctrlKey: true }, 'my key Ctrl+S'],
    ['s', {}, ''],
    ['x', {}, ''],
  ])('%s %j writes %j', (key, extra, line) => {
    expect(press(start(), key, extra).line).toBe(line)
  })

  it('suppresses Ctrl+S, and Command+S on the Mac', () => {
    expect(press(start(), 's', { ctrlKey: true }).suppress).toBe(true)
    expect(spaceKey(start(), { key: 's', metaKey: true }, 'mac')).toEqual({ line: 'my key Ctrl+S', suppress: true })
  })
})
