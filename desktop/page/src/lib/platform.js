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

// A name or other text as people read it. A byte of a file name that is not
// UTF-8 comes from the core as one of the lone surrogates U+DC80 to U+DCFF,
// so that the path still leads back to its file when the page hands it on;
// shown, each lone surrogate is U+FFFD, as a decoder shows a byte it cannot
// read.
export function shownText(text) {
  return text.toWellFormed()
}

// The reverse of pagePath, for paths shown to people: drive-letter paths get
// their backslashes back, and every path is shown as shownText shows it.
export function shownPath(path) {
  const shown = shownText(path)
  return drivePath.test(shown) ? shown.replaceAll('/', '\\') : shown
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
