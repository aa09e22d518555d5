// The preview: a picture the window was opened with shows in a borderless
// window of its own size beside the cursor, expands into the light table
// where it stood, and turns back into a sheet window on the way to another
// view.

import { webviewSetFocus, windowHide, windowMaximize, windowSetDecorations } from '../../bridge.js'
import { cacheHold, cacheRelease } from '../../images/cache.js'
import { logFailure } from '../../lib/log.js'
import { settingsStore } from '../../lib/settings.js'
import { cursorPoint, monitorRegions, naturalPlacement, sheetPlacement, showWindow } from '../../window/placement.js'
import { windowFrameSet, windowFullscreenLeave } from '../../window/window_commands.js'
import { call, eventContext } from './shell_host.js'

const sheetSize = () => ({ width: settingsStore.sheet.width, height: settingsStore.sheet.height })

export function previewPart(shell) {
  const { state } = shell

  async function sheetFrame() {
    const regions = await shell.attempt(eventContext, monitorRegions)
    if (!regions) return undefined
    return sheetPlacement(regions.work, sheetSize())
  }

  // Places the window before it shows: beside the cursor at the picture's
  // natural size when the table on screen has one for the file the window was
  // opened with, else where the sheet window was.
  async function placeAtStart(first) {
    let natural = false
    if (first !== undefined) {
      const table = shell.viewOf(state.view)
      await call(table, 'onDrop', first)
      natural = (await call(table, 'natural')) ?? false
    }
    const regions = await monitorRegions()
    if (!regions) return
    if (!natural) {
      await windowFrameSet(sheetPlacement(regions.work, sheetSize()))
      if (settingsStore.sheet.maximized) await windowMaximize()
      return
    }
    const placed = naturalPlacement(natural, regions.work, await cursorPoint(shell.platform))
    state.expandedPath = first
    state.previewRectangle = {
      x: placed.x - regions.screen.x,
      y: placed.y - regions.screen.y,
      width: placed.width,
      height: placed.height,
    }
    // The decorations go first: the window is still hidden, and a frame set
    // while it is decorated keeps its client size when the decorations go,
    // leaving the preview smaller than its picture's placement.
    await windowSetDecorations(false)
    await windowFrameSet(placed)
    state.expanded = true
  }

  async function expandPreview(path) {
    cacheHold(path, 'Shell').catch((failure) => logFailure(eventContext, failure))
    try {
      await shell.withCurtain(async () => {
        state.table = 'Diamond'
        await shell.rendered()
        await shell.setFullscreen(true)
        const table = shell.viewOf('Table')
        await call(table, 'start')
        await call(table, 'onDrop', path)
        if (state.previewRectangle) await call(table, 'cardAt', state.previewRectangle)
      })
    } finally {
      try {
        cacheRelease(path, 'Shell')
      } catch (failure) {
        logFailure(eventContext, failure)
      }
    }
  }

  async function leaveExpanded(target) {
    await shell.act(windowHide)
    if (state.fullscreen) {
      await shell.act(windowFullscreenLeave)
      state.fullscreen = false
    }
    state.expanded = false
    const placed = await sheetFrame()
    if (placed) await shell.act(() => windowFrameSet(placed))
    await shell.act(() => windowSetDecorations(true))
    if (placed) await shell.act(() => windowFrameSet(placed))
    state.view = target
    await shell.rendered()
    await shell.act(shell.startShown)
    if (settingsStore.sheet.maximized) await shell.act(windowMaximize)
    await shell.act(showWindow)
    await shell.act(webviewSetFocus)
  }

  return { placeAtStart, expandPreview, leaveExpanded }
}
