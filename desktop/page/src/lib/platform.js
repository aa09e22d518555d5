// Which platform's rows of the page's tables apply, and the page's own form of
// paths.

// "mac" when the browser's platform text begins with "Mac", "windows" when it
// begins with "Win", else "linux" (WebKitGTK says "Linux x86_64").
export function platformName(platformText = globalThis.navigator?.platform ?? '') {
  if (platformText.startsWith('Mac')) return 'mac'
  if (platformText.startsWith('Win')) return 'windows'
  return 'linux'
}

const drivePath = /^[A-Za-z]:[\\/]/

// A drive-letter path gets forward slashes so that POSIX-style path functions
// work on it; every other path is left alone ("\" is part of a Linux name).
export function pagePath(path) {
  return drivePath.test(path) ? path.replaceAll('\\', '/') : path
}

// The reverse, for drive-letter paths shown to people.
export function shownPath(path) {
  return drivePath.test(path) ? path.replaceAll('/', '\\') : path
}

// Joins a folder and names with forward slashes, without doubling a slash the
// folder already ends with.
export function joinPath(folder, ...names) {
  return names.reduce((path, name) => (path.endsWith('/') ? path + name : `${path}/${name}`), folder)
}

// A promise of the next animation frame's time stamp.
export function nextFrame() {
  return new Promise((resolve) => globalThis.requestAnimationFrame(resolve))
}
