// The window's events: the page's keys, resizes and context menus, the
// window's menu choices, drops, resizes and focus changes, each routed to the
// part that handles it; and the window's own close and remembered size.

import { listen, onWindowDrop, onWindowFocus, onWindowResized, windowClose, windowHide, windowStates } from '../../bridge.js'
import { closingSteps } from '../../lib/closing.js'
import { logHandDownNow } from '../../lib/log.js'
import { settingsHandDown, settingsSet } from '../../lib/settings.js'
import { windowFrame, windowFullscreenLeave } from '../../window/window_commands.js'
import { call, eventContext } from './shell_host.js'

export function windowEventsPart(shell) {
  const { state, stops } = shell

  async function closeWindow() {
    if (state.fullscreen) {
      await shell.act(windowHide)
      await shell.act(windowFullscreenLeave)
      state.fullscreen = false
    }
    closingSteps()
    await logHandDownNow()
    await windowClose()
  }

  // The sheet window's size, for the next window; the Table view, full screen
  // and the preview are not the sheet's size.
  async function rememberSheetSize() {
    if (state.view === 'Table' || state.fullscreen || state.expanded) return
    const states = await windowStates()
    if (!states.visible || states.minimized || states.fullscreen) return
    settingsSet('sheet', 'maximized', Boolean(states.maximized))
    if (!states.maximized) {
      const visible = await windowFrame()
      settingsSet('sheet', 'width', Math.round(visible.width))
      settingsSet('sheet', 'height', Math.round(visible.height))
    }
    settingsHandDown()
  }

  async function focusChanged(focused) {
    if (focused) await shell.menusFocused()
    await call(shell.shown(), 'onFocus', focused)
  }

  function listenTo(target, event, handler) {
    if (!target?.addEventListener) return
    target.addEventListener(event, handler)
    stops.push(() => target.removeEventListener(event, handler))
  }

  async function listenToWindow(subscribe) {
    const stop = await shell.attempt(eventContext, subscribe)
    if (typeof stop === 'function') stops.push(stop)
  }

  // Listens from now until the shell stops; then tells the view on screen
  // whether the window has the focus.
  async function listenToEvents() {
    const { page } = shell
    listenTo(page, 'keydown', shell.onKeyDown)
    listenTo(page, 'resize', shell.onPageResize)
    listenTo(page, 'contextmenu', shell.onContextMenu)
    listenTo(page?.document, 'focusin', shell.onEditChange)
    listenTo(page?.document, 'focusout', shell.onEditChange)
    listenTo(page?.document, 'selectionchange', shell.onEditChange)
    await listenToWindow(() => listen('menu', (id) => shell.act(() => shell.menuChoice(id))))
    await listenToWindow(() => onWindowDrop(shell.dropped))
    await listenToWindow(() => listen('video-drop', (payload) => shell.dropped(payload?.paths)))
    await listenToWindow(() => onWindowResized(() => shell.act(rememberSheetSize)))
    await listenToWindow(() => onWindowFocus((focused) => shell.act(() => focusChanged(focused))))
    await shell.act(() => call(shell.shown(), 'onFocus', Boolean(page?.document?.hasFocus?.())))
  }

  return { closeWindow, rememberSheetSize, focusChanged, listenToEvents }
}
