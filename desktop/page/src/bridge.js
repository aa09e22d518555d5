// The page's one way to the core and the shell. The window module injects
// `window.vamu` before any of the page's scripts run; nothing else in the
// page talks to it.
//
// The shell's own operations act on the calling window alone. Each answers a
// promise: of null for the actions, of the value named for the questions;
// a failure rejects with the shell's text ("shell: ..."). Sizes and places
// are physical pixels, as the shell measures them; the page divides by the
// scale factor itself.

// Calls a command of the core with its named arguments. Resolves with the
// JSON answer, or an ArrayBuffer for raw answers; rejects with the failure
// text.
export function invoke(name, args = {}) {
  return window.vamu.invoke(name, args)
}

// Calls `handler(payload)` for every `event` the core sends to this window's
// page ("video-mouse", "video-drop", "menu"). Answers a function that stops
// listening.
export function listen(event, handler) {
  return window.vamu.listen(event, handler)
}

// The page listens from here on. Until it says so, the bridge holds the
// events nobody listens for yet and every key pressed, and delivers them now,
// in order: a window hears a menu choice, a drop or a key of its first moment.
export function pageListens() {
  window.vamu.listening?.()
}

const shell = (name, args = {}) => window.vamu.shell(name, args)

// The user's home folder, as the shell knows it. Resolves with the path.
export function homeFolder() {
  return window.vamu.homeFolder()
}

// One of the user's known folders: "Desktop", "Documents", "Downloads",
// "Pictures" or "Home". Resolves with its path, or "" when the shell cannot
// say. With `make`, for a folder about to be written into or opened for the
// user, the shell first makes it when it is missing (a new home has none).
export function knownFolder(name, { make = false } = {}) {
  return shell('path.known_folder', make ? { name, make } : { name })
}

// Where the page stands (folders/page_place.js), kept by the window module
// for a page that starts again in this window after its web process ended.
export const pagePlaceKeep = (place) => shell('page.keep_place', { place })
// The place the window's last page handed down, or null when none did.
export const pagePlaceKept = () => shell('page.kept_place')

// Which pictures the page hands to its web engine ({handed: paths}, told
// before the engine gets them) and which the engine has drawn ({drawn:
// paths}), kept by the window module: those in the engine when its web
// process ends are the ending's suspects (images/engine_handover.js).
export const pagePictures = (report) => shell('page.pictures', report)
// The suspects of this window's endings so far: {refused: paths, suspected:
// paths}.
export const pageSuspects = () => shell('page.suspects')

// The label of the window this page is in ("window-1").
export function windowLabel() {
  return window.vamu.windowLabel()
}

// Shows the calling window: the core builds every window hidden, and the
// page shows it once it has placed it.
export function windowShow() {
  return shell('window.show')
}

export const windowHide = () => shell('window.hide')

// Asks the window to close, as its close button would: the core stops the
// window's player and inventories, and the process ends with its last window.
export const windowClose = () => shell('window.close')

export const windowSetTitle = (title) => shell('window.set_title', { title })
export const windowSetDecorations = (decorations) => shell('window.set_decorations', { decorations })
export const windowMaximize = () => shell('window.maximize')
export const windowUnmaximize = () => shell('window.unmaximize')
export const windowToggleMaximize = () => shell('window.toggle_maximize')
export const windowMinimize = () => shell('window.minimize')

// The window's states, asked together:
// {visible, minimized, maximized, fullscreen, focused}, each a boolean.
export const windowStates = () => shell('window.states')

// Starts moving the window with the mouse, from a press of the main button.
export const windowStartDragging = () => shell('window.start_dragging')

// Gives the web view the keyboard focus.
export const webviewSetFocus = () => shell('webview.set_focus')

// The shell layer's own name and version: {name, version}.
export const shellVersion = () => shell('app.shell_version')

// The shell's monitor, cursor and theme operations for the calling window,
// in physical pixels as the shell measures them. A monitor is
// {x, y, width, height, work: {x, y, width, height}, scale}, where `work` is
// the desktop less its panels; null when there is none.
export function windowCurrentMonitor() {
  return shell('window.current_monitor')
}

export function windowPrimaryMonitor() {
  return shell('window.primary_monitor')
}

// The cursor's position on the screen, {x, y}.
export function windowCursorPosition() {
  return shell('window.cursor_position')
}

export function windowScaleFactor() {
  return shell('window.scale_factor')
}

// Sets the window's theme: "light", "dark", or null for the system's choice.
export function windowSetTheme(theme) {
  return shell('window.set_theme', { theme })
}

// The window's own events, sent by the shell. Each answers a function that
// stops listening.
// Resized: `handler({width, height})`, the window's inner size.
export const onWindowResized = (handler) => listen('window:resized', handler)
// Focus changed: `handler(focused)`, a boolean.
export const onWindowFocus = (handler) => listen('window:focus', ({ focused }) => handler(focused))
// Files dropped on the window: `handler(paths)`, absolute paths, at least one.
export const onWindowDrop = (handler) => listen('window:drop', ({ paths }) => handler(paths))
