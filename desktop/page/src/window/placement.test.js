import { beforeEach, describe, expect, it, vi } from 'vitest'

const shell = vi.hoisted(() => ({ current: undefined, primary: undefined, cursor: undefined, scale: 1, failure: undefined, invoked: [] }))
vi.mock('../bridge.js', () => {
  const answer = (value) => async () => {
    if (shell.failure) throw shell.failure
    return value()
  }
  return {
    invoke: async (name, args) => {
      shell.invoked.push(name, args)
      return { x: 3840, y: 2160 }
    },
    windowCurrentMonitor: answer(() => shell.current),
    windowPrimaryMonitor: answer(() => shell.primary),
    windowCursorPosition: answer(() => shell.cursor),
    windowScaleFactor: answer(() => shell.scale),
    windowShow: async () => null,
  }
})

const { cursorPoint, measureScreen, monitorRegions, naturalPlacement, placeBeside, sheetPlacement } = await import('./placement.js')

// A monitor as the shell answers it, in physical pixels.
const monitor = (x, y, width, height, scale, work = { x, y, width, height: height - 40 * scale }) => ({ x, y, width, height, work, scale })
const work = (x, y, width, height) => ({ x, y, width, height })
const fixed = (value) => () => value

beforeEach(() => {
  Object.assign(shell, { current: undefined, primary: undefined, cursor: undefined, scale: 1, failure: undefined, invoked: [] })
})

describe('a sheet window', () => {
  it.each([
    ['the first window takes 60% by 85%', work(0, 0, 1920, 1040), { width: 0, height: 0 }, 0, { x: 0, y: 0, width: 1152, height: 884 }],
    ['anywhere in the work area', work(0, 0, 1920, 1040), { width: 0, height: 0 }, 0.5, { x: 384, y: 78, width: 1152, height: 884 }],
    ['at most 16:9 of its height', work(0, 0, 3000, 1000), undefined, 0, { x: 0, y: 0, width: 1511, height: 850 }],
    ['a later window takes the size an earlier one left', work(0, 0, 1920, 1040), { width: 1000, height: 700 }, 0.5, { x: 460, y: 170, width: 1000, height: 700 }],
    ['beside the earlier one on the next monitor', work(1920, 0, 1280, 984), { width: 1000, height: 700 }, 0.999, { x: 2200, y: 284, width: 1000, height: 700 }],
    ['a saved size too wide for the screen is dropped', work(0, 0, 1920, 1040), { width: 2000, height: 700 }, 0, { x: 0, y: 0, width: 1152, height: 884 }],
    ['a saved size too tall for the screen is dropped', work(0, 0, 1920, 1040), { width: 1000, height: 1041 }, 0, { x: 0, y: 0, width: 1152, height: 884 }],
    ['a small screen', work(0, 0, 800, 600), { width: 800, height: 601 }, 0.999, { x: 320, y: 90, width: 480, height: 510 }],
    ['a video window of 800 by 600', work(10, 20, 1000, 700), { width: 800, height: 600 }, 0, { x: 10, y: 20, width: 800, height: 600 }],
  ])('%s', (_, area, size, random, rectangle) => {
    expect(sheetPlacement(area, size, fixed(random))).toEqual(rectangle)
  })

  it('stays inside the work area for every draw', () => {
    const area = work(-1280, 100, 1280, 1000)
    for (let i = 0; i < 200; i += 1) {
      const r = sheetPlacement(area, undefined)
      expect(r.x).toBeGreaterThanOrEqual(-1280)
      expect(r.y).toBeGreaterThanOrEqual(100)
      expect(r.x + r.width).toBeLessThanOrEqual(0)
      expect(r.y + r.height).toBeLessThanOrEqual(1100)
    }
  })
})

describe('the monitor in css pixels', () => {
  it.each([
    ['at scale 1', monitor(0, 0, 1920, 1080, 1), { x: 0, y: 0, width: 1920, height: 1080 }, { x: 0, y: 0, width: 1920, height: 1040 }],
    ['at scale 1.25', monitor(0, 0, 2400, 1350, 1.25), { x: 0, y: 0, width: 1920, height: 1080 }, { x: 0, y: 0, width: 1920, height: 1040 }],
    ['on a second monitor at scale 2', monitor(3840, 0, 2560, 1440, 2, work(3840, 64, 2560, 1376)), { x: 1920, y: 0, width: 1280, height: 720 }, { x: 1920, y: 32, width: 1280, height: 688 }],
  ])('%s', async (_, current, screen, area) => {
    shell.current = current
    expect(await monitorRegions()).toEqual({ screen, work: area })
  })

  it('places a sheet at 1.25 as at 1', async () => {
    shell.current = monitor(0, 0, 2400, 1350, 1.25)
    const regions = await monitorRegions()
    expect(sheetPlacement(regions.work, { width: 0, height: 0 }, fixed(0))).toEqual({ x: 0, y: 0, width: 1152, height: 884 })
  })

  it('is none when the shell knows of no monitor', async () => {
    shell.current = null
    expect(await monitorRegions()).toBeUndefined()
  })
})

describe('the cursor', () => {
  it('is divided by the current monitor\'s scale, or on the Mac the primary one\'s', async () => {
    shell.current = monitor(0, 0, 2400, 1350, 1.25)
    shell.primary = monitor(0, 0, 2880, 1800, 2)
    shell.cursor = { x: 500, y: 250 }
    expect(await cursorPoint('linux')).toEqual({ x: 400, y: 200 })
    expect(await cursorPoint('mac')).toEqual({ x: 250, y: 125 })
  })

  it('is none without a monitor or when the shell fails', async () => {
    shell.cursor = { x: 1, y: 2 }
    expect(await cursorPoint('linux')).toBeUndefined()
    shell.current = monitor(0, 0, 100, 100, 1)
    shell.failure = 'window: no pointer'
    expect(await cursorPoint('linux')).toBeUndefined()
  })
})

describe('a preview window', () => {
  const area = work(0, 0, 1920, 1040)

  it.each([
    ['a small picture grows to 2 pixels a pixel, centred', { x: 100, y: 100 }, undefined, { x: 860, y: 420, width: 200, height: 200 }],
    ['a large one shrinks to fit', { x: 4000, y: 3000 }, undefined, { x: 267, y: 0, width: 1387, height: 1040 }],
    ['beside a cursor 300 from the left', { x: 400, y: 300 }, { x: 300, y: 520 }, { x: 710, y: 440, width: 800, height: 600 }],
    ['with the cursor at the left edge, centred', { x: 400, y: 300 }, { x: 0, y: 0 }, { x: 560, y: 220, width: 800, height: 600 }],
    ['a cursor outside counts as on the nearest edge', { x: 400, y: 300 }, { x: -50, y: 5000 }, { x: 560, y: 220, width: 800, height: 600 }],
    ['left of a cursor on the right', { x: 400, y: 300 }, { x: 1800, y: 1000 }, { x: 500, y: 200, width: 800, height: 600 }],
  ])('%s', (_, natural, cursor, rectangle) => {
    expect(naturalPlacement(natural, area, cursor)).toEqual(rectangle)
  })

  it.each([
    [0, 1000, 900, 100, 100],
    [0, 1000, 900, 950, 25],
    [100, 500, 600, undefined, 100],
    [-500, 1000, 200, -500, -100],
  ])('beside (%d, %d, %d, %s) is %d', (start, length, size, c, answer) => {
    expect(placeBeside(start, length, size, c)).toBe(answer)
  })
})

it('measures the screen where each figure lives', async () => {
  shell.current = monitor(0, 0, 2400, 1350, 1.25)
  shell.scale = 1.25
  const measured = await measureScreen()
  expect(measured).toMatchObject({ windowScale: 1.25, monitorScale: 1.25, monitor: { x: 2400, y: 1350 }, panel: { x: 3840, y: 2160 } })
  expect(shell.invoked).toEqual(['panel_resolution', undefined])
})
