// The page's one way to the core and the shell. The window module injects
// `window.vamu` before any of the page's scripts run; nothing else in the
// page talks to it.

// Calls a command of the core with its named arguments. Resolves with the
// JSON answer, or an ArrayBuffer for raw answers; rejects with the failure
// text.
export function invoke(name, args = {}) {
  return window.vamu.invoke(name, args)
}

// Calls `handler(payload)` for every `event` the core sends to this window's
// page. Answers a function that stops listening.
export function listen(event, handler) {
  return window.vamu.listen(event, handler)
}

// The user's home folder, as the shell knows it. Resolves with the path.
export function homeFolder() {
  return window.vamu.homeFolder()
}

// The label of the window this page is in ("window-1").
export function windowLabel() {
  return window.vamu.windowLabel()
}

// Shows the calling window: the core builds every window hidden, and the
// page shows it once it has placed it.
export function windowShow() {
  return window.vamu.window.show()
}

// The shell's monitor, cursor and theme operations for the calling window,
// in physical pixels as the shell measures them. A monitor is
// {x, y, width, height, work: {x, y, width, height}, scale}, where `work` is
// the desktop less its panels; null when there is none.
export function windowCurrentMonitor() {
  return window.vamu.shell('window.current_monitor', {})
}

export function windowPrimaryMonitor() {
  return window.vamu.shell('window.primary_monitor', {})
}

// The cursor's position on the screen, {x, y}.
export function windowCursorPosition() {
  return window.vamu.shell('window.cursor_position', {})
}

export function windowScaleFactor() {
  return window.vamu.shell('window.scale_factor', {})
}

// Sets the window's theme: "light", "dark", or null for the system's choice.
export function windowSetTheme(theme) {
  return window.vamu.shell('window.set_theme', { theme })
}
