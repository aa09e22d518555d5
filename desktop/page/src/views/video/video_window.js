// The video window's page: a frameless window of a fixed size with caption
// buttons of its own. It is moved by a drag from anywhere, goes full screen
// on a double click, opens another video window with v and closes with
// Escape. It makes no video child window and starts no player.

import { reactive } from 'vue'
import {
  listen, onWindowFocus, onWindowResized, pageListens, webviewSetFocus, windowClose, windowHide, windowMinimize, windowSetDecorations,
  windowSetTitle, windowStates, windowToggleMaximize,
} from '../../bridge.js'
import { failureText, logFailure, logHandDownNow, logLine, logStart } from '../../lib/log.js'
import { processOpen } from '../../lib/machine.js'
import { isDrag } from '../../lib/press.js'
import { platformName, shownPath } from '../../lib/platform.js'
import { helpPage, productName } from '../../constants.js'
import { settingsLoad, settingsStore } from '../../lib/settings.js'
import { applyTheme, loadFaces, windowTitle } from '../../window/appearance.js'
import { monitorRegions, sheetPlacement, showWindow } from '../../window/placement.js'
import {
  menuAnswer, menuEnable, windowConstraintLift, windowDrag, windowFrameSet, windowFullscreenEnter, windowFullscreenLeave,
  windowNew, windowTitleHide,
} from '../../window/window_commands.js'

export const videoWindowSize = { width: 800, height: 600 }
export const editItems = ['Undo', 'Redo', 'Cut', 'Copy', 'Paste', 'Select All']

// The file's path as people read it, or the product's name and "video"
// spaced out in capitals.
export function captionText(path) {
  if (path !== '') return shownPath(path)
  return [...`${productName}video`.toUpperCase()].join(' ')
}

// What a key press asks for: "new" (v), "close" (Escape), or nothing. Keys
// held with Alt, Control or Meta, and automatic repeats, ask nothing.
export function keyAction(event) {
  if (event.altKey || event.ctrlKey || event.metaKey || event.repeat) return undefined
  if (event.key === 'v') return 'new'
  if (event.key === 'Escape') return 'close'
  return undefined
}

// Frameless, at 800 by 600 somewhere in the work area (the sheet window's
// size when that does not fit); the window is still hidden. Elsewhere than
// on the Mac the frame goes first: a window manager keeps the inner size
// when it takes the frame away, so a frame set before would shrink by its
// title bar and borders.
export async function placeVideoWindow(platform = platformName()) {
  const mac = platform === 'mac'
  if (!mac) await windowSetDecorations(false)
  const regions = await monitorRegions()
  if (regions) await windowFrameSet(sheetPlacement(regions.work, videoWindowSize))
  if (mac) {
    await windowTitleHide()
    await windowConstraintLift()
  }
}

export function videoWindow({ path = '', platform = platformName() } = {}) {
  const state = reactive({ fullscreen: false, focused: true, maximized: false })
  let dragStart
  let unlisten = []
  let ended = false

  // Every action a person or a window event starts: a failure is logged and
  // the window goes on.
  const guarded = (action) => async (...args) => {
    try {
      await action(...args)
    } catch (failure) {
      logFailure('video: handling a window event', failure)
    }
  }

  async function grayEditMenu() {
    try {
      await Promise.all(editItems.map((item) => menuEnable('Edit', item, false)))
    } catch (failure) {
      logFailure('video: graying the Edit menu', failure)
    }
  }

  async function toggleVideoFullscreen() {
    if (!state.fullscreen && platform === 'mac' && (await windowStates()).fullscreen) return
    state.fullscreen = !state.fullscreen
    if (state.fullscreen) await windowFullscreenEnter()
    else await windowFullscreenLeave()
    await webviewSetFocus()
  }

  // Leaving full screen behind a hidden window, so that it never shows at
  // its old size on the way out.
  async function closeVideoWindow() {
    if (state.fullscreen) {
      await windowHide()
      await windowFullscreenLeave()
      state.fullscreen = false
    }
    await logHandDownNow()
    await windowClose()
  }

  const onKey = guarded(async (event) => {
    const action = keyAction(event)
    if (action === 'new') await windowNew('Video')
    else if (action === 'close') await closeVideoWindow()
  })

  const onMenu = guarded(async (id) => {
    if (id === 'menu-help') await processOpen(helpPage)
  })

  const onFocus = guarded(async (focused) => {
    state.focused = focused
    if (focused) await grayEditMenu()
  })

  const onResized = guarded(async () => {
    state.maximized = (await windowStates()).maximized
  })

  async function start(keys) {
    try {
      await menuAnswer(['menu-help'])
    } catch (failure) {
      console.error('video: telling the menu bar what this window answers', failure)
    }
    let messages
    try {
      messages = await settingsLoad()
    } catch (failure) {
      messages = [failureText('video: reading settings', failure)]
    }
    logStart({ label: 'video', record: settingsStore.log.record })
    messages.forEach(logLine)
    await loadFaces()
    try {
      await applyTheme()
    } catch (failure) {
      logFailure('video: setting the theme', failure)
    }
    await guarded(() => windowSetTitle(windowTitle('Video', path, '', platform)))()
    await guarded(() => placeVideoWindow(platform))()
    try {
      await showWindow()
    } catch (failure) {
      logFailure('video: showing the window', failure)
      return
    }
    await guarded(webviewSetFocus)()
    if (ended) return
    unlisten = [keys(onKey), listen('menu', onMenu), onWindowFocus(onFocus), onWindowResized(onResized)]
    // The keys and events of the window's first moment, held by the bridge.
    pageListens()
    await guarded(async () => {
      state.focused = (await windowStates()).focused
      if (state.focused) await grayEditMenu()
    })()
  }

  // The mouse on the page; `onButton` says whether the pointer is on a
  // caption button.
  const mouse = {
    press(button, x, y, onButton) {
      if (button !== 0) return
      dragStart = onButton ? undefined : { x, y }
    },
    move: guarded(async (x, y) => {
      if (!dragStart || state.fullscreen || !isDrag(dragStart, x, y)) return
      dragStart = undefined
      try {
        await windowDrag()
      } catch (failure) {
        logFailure('video: dragging the window', failure)
      }
    }),
    release() {
      dragStart = undefined
    },
    double: guarded(async (onButton) => {
      if (!onButton) await toggleVideoFullscreen()
    }),
  }

  const caption = {
    minimize: guarded(windowMinimize),
    maximize: guarded(windowToggleMaximize),
    close: guarded(closeVideoWindow),
  }

  function end() {
    ended = true
    unlisten.forEach((stop) => stop())
    unlisten = []
  }

  return { state, start, mouse, caption, onKey, toggleVideoFullscreen, closeVideoWindow, end }
}
