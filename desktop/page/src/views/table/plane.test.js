import { describe, expect, it } from 'vitest'
import { point } from '../../window/point.js'
import {
  cardAt, cardPlacement, centreLarge, exactly, firstPlane, fit, pan, panKey, planeScale, width, zoomAbout, zoomNotch,
  zoomNotches, zoomStep,
} from './plane.js'

const frame = { width: 1920, height: 1080 }
const centre = point(960, 540)
const plane = (diamond, space = centre, natural = point(400, 300)) => ({ diamond, space, natural })

const closeTo = (value, expected) => expect(Math.abs(value - expected)).toBeLessThanOrEqual(Math.abs(expected) * 1e-12)

describe('zooming the plane', () => {
  it('uses the notch as written, not as the engine computes the sixth root of ten', () => {
    expect(zoomNotch).toBe(1.4677992676220695)
    expect(Math.pow(10, 1 / 6)).toBe(1.4677992676220697)
  })

  it('six notches in from 1000, one at a time, give ten times as much in doubles', () => {
    let p = plane(1000)
    for (let i = 0; i < 6; i += 1) p = zoomStep(p, 1, frame)
    expect(p.diamond).toBe(9999.999999999995)
    closeTo(p.diamond, 10000)
  })

  it('two notches in and two out from 977 return within a part in 10^12', () => {
    let p = plane(977)
    p = zoomStep(zoomStep(p, 1, frame), 1, frame)
    p = zoomStep(zoomStep(p, -1, frame), -1, frame)
    expect(p.diamond).toBe(977.0000000000001)
    closeTo(p.diamond, 977)
  })

  it('keeps the plane point under the zoom point where it is', () => {
    const p = plane(700, point(300, 200))
    const about = point(1000, 100)
    const zoomed = zoomAbout(p, 1400, about)
    // A plane point at offset d from the space is at 2d after doubling.
    const under = point(point(about, '-', p.space), '/', p.diamond)
    const after = point(zoomed.space, '+', point(under, '*', zoomed.diamond))
    closeTo(after.x, about.x)
    closeTo(after.y, about.y)
    expect(zoomed.space).toEqual(point(-400, 300))
  })

  it('zooming by no notches leaves the plane exactly as it was', () => {
    const p = plane(977.3, point(0.1, 0.7))
    // 0.7 - 0.3 + 0.3 is not 0.7 in doubles; the plane must not drift.
    expect(zoomNotches(p, 0, point(0.3, 0.3))).toEqual(p)
    expect(zoomNotches(p, -0, point(0.3, 0.3))).toEqual(p)
  })

  it('a fractional notch zooms by the fractional power', () => {
    closeTo(zoomNotches(plane(1000), 0.5, centre).diamond, 1000 * Math.sqrt(zoomNotch))
  })
})

describe('the plane\'s placements', () => {
  it.each([
    // operation, diamond, space after
    ['centre large', (p) => centreLarge(p, frame), 3000, centre],
    ['fit (height bound)', (p) => fit(p, frame), 3.6 * 700, centre],
    ['width', (p) => width(p, frame), 4.8 * 700, centre],
    ['cardAt', (p) => cardAt(p, { x: 560, y: 240, width: 800, height: 600 }), 1400, point(960, 540)],
  ])('%s', (name, operation, diamond, space) => {
    const after = operation(plane(123, point(5, 5)))
    closeTo(after.diamond, diamond)
    expect(after.space).toEqual(space)
    expect(after.natural).toEqual(point(400, 300))
  })

  it.each([1, 2, 6])('exactly %d css pixels per picture pixel, about the frame centre', (k) => {
    const start = plane(123, point(5, 5))
    const after = exactly(start, k, frame)
    closeTo(planeScale(after), k)
    expect(after).toEqual(zoomAbout(start, k * 700, centre))
  })

  it('fit is bound by the width for a wide picture', () => {
    const after = fit(plane(1, centre, point(4000, 1000)), frame)
    expect(planeScale(after)).toBeCloseTo(1920 / 4000, 12)
  })

  it('pans by a vector, and an arrow key by pan.step of the shorter side', () => {
    expect(pan(plane(1), point(3, -4)).space).toEqual(point(963, 536))
    expect(panKey(plane(1), point(1, 0), -0.25, frame).space).toEqual(point(690, 540))
    expect(panKey(plane(1), point(0, -1), 0.5, frame).space).toEqual(point(960, 0))
  })

  it('starts with a card of half the screen\'s width plus height in the middle of the frame', () => {
    expect(firstPlane({ width: 1920, height: 1080 }, { width: 1000, height: 600 })).toEqual({
      diamond: 1500, space: point(500, 300), natural: point(64, 64),
    })
  })
})

describe('cardPlacement', () => {
  it('puts the card on whole device pixels', () => {
    // 400 x 300 at diamond 701: scale 1.00142857..., card 400.571 x 300.428
    expect(cardPlacement(plane(701, point(100.3, 50.6)), 1)).toEqual({
      space: point(100, 51), card2: point(401, 300), card1: point(-100, -99),
    })
    expect(cardPlacement(plane(701, point(100.3, 50.6)), 2)).toEqual({
      space: point(100.5, 50.5), card2: point(400.5, 300.5), card1: point(-99.5, -99.5),
    })
  })
})
