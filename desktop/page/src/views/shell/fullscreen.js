// Full screen behind the curtain: the window goes in and out of full screen
// while the curtain hides the page, and a change waits for the page's resize
// so that the view on screen starts at its new size.

import { webviewSetFocus, windowStates } from '../../bridge.js'
import { windowFullscreenEnter, windowFullscreenLeave } from '../../window/window_commands.js'
import { call, eventContext } from './shell_host.js'

// How long a full-screen change waits for the page's resize at most.
export const fullscreenWait = 1000

export function fullscreenPart(shell) {
  const { state } = shell
  const resizeWaiters = []

  function resizeWaiter(limit) {
    return new Promise((resolve) => {
      const release = () => {
        clearTimeout(timer)
        const at = resizeWaiters.indexOf(release)
        if (at >= 0) resizeWaiters.splice(at, 1)
        resolve()
      }
      const timer = setTimeout(release, limit)
      resizeWaiters.push(release)
    })
  }

  function releaseResizeWaiters() {
    for (const release of [...resizeWaiters]) release()
  }

  async function setFullscreen(on) {
    if (on === state.fullscreen) return
    if (on && shell.platform === 'mac') {
      const states = await shell.attempt(eventContext, windowStates)
      if (states?.fullscreen) return
    }
    state.fullscreen = on
    const resized = resizeWaiter(fullscreenWait)
    await shell.act(on ? windowFullscreenEnter : windowFullscreenLeave)
    await shell.act(webviewSetFocus)
    await resized
  }

  async function withCurtain(change) {
    state.curtain = true
    await shell.frame()
    await shell.frame()
    try {
      await change()
    } finally {
      await shell.frame()
      state.curtain = false
    }
  }

  // A view's full-screen request: `on` true or false, or a toggle without it.
  // It goes through setFullscreen, so the flag stays true to the window.
  async function viewFullscreen(on) {
    const wanted = typeof on === 'boolean' ? on : !state.fullscreen
    if (wanted === state.fullscreen) return
    await withCurtain(() => setFullscreen(wanted))
  }

  function onPageResize() {
    releaseResizeWaiters()
    shell.act(() => call(shell.shown(), 'onResize'))
  }

  return { setFullscreen, withCurtain, viewFullscreen, onPageResize, releaseResizeWaiters }
}
