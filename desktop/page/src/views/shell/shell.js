// The browsing shell for one window, put together from its parts: full screen
// behind the curtain (fullscreen.js), the preview window (preview.js), the
// switches between views (view_switch.js), the menus (menus.js), opening and
// dropping files (drops.js), the keys (key_actions.js), the window's events
// (window_events.js), what follows the view (follow.js) and the start
// (shell_start.js). Shell.vue renders the state and hands in the views it
// mounted; everything else is here, so that it runs without a page.
//
// No failure stops the shell: each is logged with its context and the step it
// broke is skipped.

import { applyTheme, loadFaces } from '../../window/appearance.js'
import { dropsPart } from './drops.js'
import { followPart } from './follow.js'
import { fullscreenPart } from './fullscreen.js'
import { keyActionsPart } from './key_actions.js'
import { menusPart } from './menus.js'
import { previewPart } from './preview.js'
import { addPart, shellHost } from './shell_host.js'
import { shellStartPart } from './shell_start.js'
import { viewSwitchPart } from './view_switch.js'
import { windowEventsPart } from './window_events.js'

export { isPlayable } from './drops.js'
export { fullscreenWait } from './fullscreen.js'
export { eventContext } from './shell_host.js'
export { noTableMessage, returnText } from './shell_start.js'
export { tableNames, viewNames } from './view_switch.js'

const parts = [
  fullscreenPart, previewPart, viewSwitchPart, menusPart, dropsPart, keyActionsPart, windowEventsPart, followPart,
  shellStartPart,
]

// `host` is what shellHost takes: the opened paths, the views, the clocks,
// the platform and the page.
export function createShell(host = {}) {
  const shell = shellHost(host)
  for (const part of parts) addPart(shell, part(shell))
  const { act } = shell

  // Removes every listener and watcher; the shell is done.
  function stop() {
    shell.stopLaunchReport()
    shell.releaseResizeWaiters()
    for (const stopOne of shell.stops.splice(0)) stopOne()
  }

  // What the views' events ask of the shell.
  const viewEvents = {
    table: () => act(() => shell.showView('Table')),
    settings: () => act(() => shell.showView('Settings')),
    audio: () => act(() => shell.showView('Audio')),
    sheet: () => act(() => shell.showView('Sheet')),
    open: (options) => act(() => shell.openDialog(options)),
    faces: () => act(() => loadFaces()),
    theme: () => act(() => applyTheme()),
    fullscreen: (on) => act(() => shell.viewFullscreen(on)),
    expand: (path) => act(() => shell.expandPreview(path)),
    close: () => act(shell.closeWindow),
  }

  return {
    state: shell.state,
    start: shell.start,
    stop,
    showView: shell.showView,
    withCurtain: shell.withCurtain,
    setFullscreen: shell.setFullscreen,
    expandPreview: shell.expandPreview,
    leaveExpanded: shell.leaveExpanded,
    viewItem: shell.viewItem,
    menuChoice: shell.menuChoice,
    openDialog: shell.openDialog,
    openPath: shell.openPath,
    dropPath: shell.dropPath,
    closeWindow: shell.closeWindow,
    rememberSheetSize: shell.rememberSheetSize,
    toggleInventory: shell.toggleInventory,
    onKeyDown: shell.onKeyDown,
    onPageResize: shell.onPageResize,
    onContextMenu: shell.onContextMenu,
    focusChanged: shell.focusChanged,
    lightEdit: shell.lightEdit,
    placeAtStart: shell.placeAtStart,
    viewEvents,
  }
}
