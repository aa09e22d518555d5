import { describe, expect, it } from 'vitest'
import { fit } from '../lib/fit.js'
import {
  asksForMore, coreDrawsRaster, diamondBeam, drawnPixelsAtMost, drawnSize, drawRequest, enginePixelsAtMost, firstSpread, largerThanEngine,
  makeRedraws, spreadSlack,
} from './drawn_at_size.js'

const size = (x, y) => ({ x, y })
const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('the size a picture is drawn at', () => {
  it.each([
    ['a drawing shown larger than its own size is drawn larger', size(24, 24), 1500, true, size(750, 750)],
    ['a drawing shown smaller is drawn smaller', size(3000, 2000), 1500, true, size(900, 600)],
    ['a raster picture is never drawn past its own size', size(400, 300), 1500, false, size(400, 300)],
    ['a raster picture shown smaller is drawn smaller', size(16384, 16384), 2000, false, size(1000, 1000)],
    ['a side never rounds to nothing', size(10000, 1), 100, true, size(100, 1)],
  ])('%s', (_, natural, spread, enlarges, expected) => {
    expect(drawnSize(natural, spread, { enlarges }).size).toEqual(expected)
  })

  it('holds no more than the most pixels a picture drawn at a size may have, in proportion', () => {
    const { size: drawn } = drawnSize(size(40000, 20000), 60000, { enlarges: false })
    expect(drawn.x * drawn.y).toBeLessThanOrEqual(drawnPixelsAtMost + drawn.x + drawn.y)
    expect(drawn.x * drawn.y).toBeGreaterThan(drawnPixelsAtMost * 0.99)
    expect(drawn.x / drawn.y).toBeCloseTo(2, 3)
  })

  it('first draws at most the spread of a square of that many pixels', () => {
    expect(firstSpread(1500.4)).toBe(1500)
    expect(firstSpread(1e9)).toBe(2 * Math.floor(Math.sqrt(drawnPixelsAtMost)))
    expect(firstSpread(0)).toBe(2)
  })

  it('leaves to the engine every picture of up to 256 MiB of pixels', () => {
    expect(enginePixelsAtMost * 4).toBe(256 * 1024 * 1024)
    expect(largerThanEngine(size(8192, 8192))).toBe(false)
    expect(largerThanEngine(size(8192, 8193))).toBe(true)
    expect(largerThanEngine(size(16384, 16384))).toBe(true)
    expect(largerThanEngine(size(10000, 10000))).toBe(true)
  })
})

describe('the raster pictures the core draws at a size', () => {
  it.each([
    ['a PNG', [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13], true],
    ['a JPEG', [0xff, 0xd8, 0xff, 0xe0, 0, 16], true],
    ['a WebP: the core has no reader for it', [...'RIFF'].map((c) => c.charCodeAt(0)).concat([0, 0, 0, 0, 0x57, 0x45, 0x42, 0x50]), false],
    ['a PNG cut inside its signature', [0x89, 0x50, 0x4e], false],
    ['nothing', [], false],
  ])('%s: %s', (_, head, expected) => {
    expect(coreDrawsRaster(Uint8Array.from(head))).toBe(expected)
    expect(coreDrawsRaster(Uint8Array.from(head).buffer)).toBe(expected)
  })
})

describe('the beam that fits a picture to a spread', () => {
  // The page's twin of the core's fit is the oracle: the core draws what it answers.
  it.each([
    [size(16384, 16384), 1500],
    [size(10000, 10000), 3000],
    [size(12000, 100), 1234],
    [size(801, 599), 1399],
    [size(3000, 2000), 2997],
  ])('brings %o to within the slack of %d', (natural, spread) => {
    const fitted = fit({ fit: 'DiamondFit', width: natural.x, height: natural.y, beam: diamondBeam(spread), screenWidth: 1920, screenHeight: 1080 })
    expect(Math.abs(fitted.width + fitted.height - spread)).toBeLessThanOrEqual(spreadSlack)
  })

  it('never asks the core to draw past the picture: the fit stops at its own size', () => {
    const fitted = fit({ fit: 'DiamondFit', width: 24, height: 24, beam: diamondBeam(1500), screenWidth: 1920, screenHeight: 1080 })
    expect([fitted.width, fitted.height]).toEqual([24, 24])
  })
})

describe('whether a redraw is asked for', () => {
  it.each([
    ['more pixels', size(750, 750), size(1100, 1100), Infinity, true],
    ['fewer pixels: never', size(1100, 1100), size(750, 750), Infinity, false],
    ['the same pixels within the slack', size(750, 750), size(751, 752), Infinity, false],
    ['more pixels, below a spread the core refused', size(750, 750), size(1100, 1100), 5000, true],
    ['more pixels, at a spread the core refused', size(750, 750), size(1100, 1100), 2200, false],
  ])('%s', (_, drawn, wanted, refused, expected) => {
    expect(asksForMore(drawn, wanted, refused)).toBe(expected)
  })
})

describe('the core command for a drawing at a size', () => {
  const base = { path: '/p/a.svg', screen: size(1920, 1080), gamut: 'srgb' }

  it.each([
    ['a first drawing: fitted to the spread', { drawing: true, spread: 1500 },
      { command: 'thumbnail_render', args: { path: '/p/a.svg', fit: 'DiamondFit', beam: 857, screenWidth: 1920, screenHeight: 1080, backingPerCss: 1, gamut: 'srgb' } }],
    ['a drawing again: scaled, past its own size too', { drawing: true, natural: size(24, 24), spread: 1500 },
      { command: 'thumbnail_natural', args: { path: '/p/a.svg', gamut: 'srgb', scale: 31.25 } }],
    ['a raster picture again: fitted, never past its own size', { drawing: false, natural: size(16384, 16384), spread: 1e6 },
      { command: 'thumbnail_render', args: { path: '/p/a.svg', fit: 'DiamondFit', beam: 9362, screenWidth: 1920, screenHeight: 1080, backingPerCss: 1, gamut: 'srgb' } }],
  ])('%s', (_, request, expected) => {
    expect(drawRequest({ ...base, ...request })).toEqual(expected)
  })
})

describe('one picture\'s redraws', () => {
  // A draw that waits until the test lets it finish.
  function gatedDraw() {
    const drawn = []
    const gates = []
    const draw = (spread) => new Promise((resolve, reject) => {
      drawn.push(spread)
      gates.push({ resolve, reject })
    })
    return { drawn, gates, draw }
  }

  it('runs one at a time, and of the asks made meanwhile draws only the latest', async () => {
    const { drawn, gates, draw } = gatedDraw()
    const redraws = makeRedraws(draw)
    redraws.ask(1000)
    await settle()
    for (const spread of [1500, 2200, 3300]) redraws.ask(spread)
    await settle()
    expect(drawn).toEqual([1000])
    expect(redraws.busy()).toBe(true)
    gates[0].resolve()
    await settle()
    expect(drawn).toEqual([1000, 3300])
    gates[1].resolve()
    await settle()
    expect(redraws.busy()).toBe(false)
    expect(drawn).toEqual([1000, 3300])
  })

  it('goes on after a draw that fails', async () => {
    const { drawn, gates, draw } = gatedDraw()
    const redraws = makeRedraws(draw)
    redraws.ask(1000)
    redraws.ask(2000)
    await settle()
    gates[0].reject(new Error('thumbnail: /p/a.svg: took longer than 5 s to draw'))
    await settle()
    expect(drawn).toEqual([1000, 2000])
  })
})
