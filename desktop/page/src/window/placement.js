// Where a new window goes and how large it is, from the shell's monitors and
// cursor. Everything here is in css pixels: the shell's physical pixels are
// divided by the monitor's scale factor on the way in.

import {
  invoke, windowCurrentMonitor, windowCursorPosition, windowPrimaryMonitor, windowScaleFactor, windowShow,
} from '../bridge.js'
import { platformName } from '../lib/platform.js'
import { point } from './point.js'

const isMonitor = (monitor) => monitor !== null && typeof monitor === 'object' && monitor.scale > 0

const cssRectangle = (rectangle, scale) => ({
  x: rectangle.x / scale,
  y: rectangle.y / scale,
  width: rectangle.width / scale,
  height: rectangle.height / scale,
})

// The current monitor as {screen, work}; undefined when the shell knows of
// none, and the caller leaves the window where the shell put it.
export async function monitorRegions() {
  const monitor = await windowCurrentMonitor()
  if (!isMonitor(monitor)) return undefined
  return { screen: cssRectangle(monitor, monitor.scale), work: cssRectangle(monitor.work ?? monitor, monitor.scale) }
}

// A sheet window's rectangle in the work area: the saved size when there is
// one and it fits, else 60% of the width (at most 16:9 of the height) by 85%
// of the height; anywhere at random inside the work area.
export function sheetPlacement(work, size, random = Math.random) {
  let height = Math.round(work.height * 0.85)
  let width = Math.min(Math.round(work.width * 0.6), Math.round((height * 16) / 9))
  if (size && size.width > 0 && size.width <= Math.round(work.width) && size.height <= Math.round(work.height)) {
    width = size.width
    height = size.height
  }
  return {
    x: Math.round(work.x + random() * (work.width - width)),
    y: Math.round(work.y + random() * (work.height - height)),
    width,
    height,
  }
}

// The cursor in css pixels, or undefined when there is no monitor or the
// shell will not say. The Mac measures the cursor against its primary monitor.
export async function cursorPoint(platform = platformName()) {
  try {
    const [monitor, cursor] = await Promise.all([
      platform === 'mac' ? windowPrimaryMonitor() : windowCurrentMonitor(),
      windowCursorPosition(),
    ])
    if (!isMonitor(monitor) || cursor === null || typeof cursor !== 'object') return undefined
    return point(point(cursor.x, cursor.y), '/', monitor.scale)
  } catch {
    return undefined
  }
}

// One coordinate beside the cursor: centred in the larger of the two parts
// the cursor divides the axis into, kept inside [start, start + length].
export function placeBeside(start, length, size, c) {
  const end = start + length
  let centre = start + (length - size) / 2
  if (c !== undefined) {
    const at = Math.min(Math.max(c, start), end)
    const [from, to] = end - at >= at - start ? [at, end] : [start, at]
    centre = (from + to) / 2 - size / 2
  }
  return Math.round(Math.max(start, Math.min(centre, end - size)))
}

// The preview window's rectangle for a picture of the natural size: shrunk
// to fit the work area, grown to at most 2 css pixels a picture pixel, and
// placed beside the cursor.
export function naturalPlacement(natural, work, cursor) {
  const scale = Math.min(work.width / natural.x, work.height / natural.y, 2)
  const width = Math.round(natural.x * scale)
  const height = Math.round(natural.y * scale)
  return {
    x: placeBeside(work.x, work.width, width, cursor?.x),
    y: placeBeside(work.y, work.height, height, cursor?.y),
    width,
    height,
  }
}

export function showWindow() {
  return windowShow()
}

// The figures the screen table shows, each from where it is measured: the
// page, the shell or the core.
export async function measureScreen() {
  const [windowScale, monitor, panel] = await Promise.all([
    windowScaleFactor(), windowCurrentMonitor(), invoke('panel_resolution'),
  ])
  const screen = globalThis.screen
  return {
    ratio: globalThis.devicePixelRatio ?? 1,
    windowScale,
    monitorScale: isMonitor(monitor) ? monitor.scale : undefined,
    screen: screen ? point(screen.width, screen.height) : undefined,
    monitor: isMonitor(monitor) ? point(monitor.width, monitor.height) : undefined,
    panel: point(panel.x, panel.y),
  }
}
