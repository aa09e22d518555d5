// The window's look: its title, its light or dark theme and the font faces
// its text is set in. The colours and faces themselves are in
// appearance.css; this module only picks between them.

import { windowSetTheme } from '../bridge.js'
import { logFailure } from '../lib/log.js'
import { platformName, shownText } from '../lib/platform.js'
import { basename } from '../lib/posix_path.js'
import { productName } from '../lib/product.js'
import { settingsStore } from '../lib/settings.js'

// As people read it: GTK takes a title in UTF-8 alone.
const baseName = (path) => (typeof path === 'string' && path !== '' ? shownText(basename(path)) : '')

// The name a view shows in the title bar, or "" for none.
function titleName(view, image, folder) {
  if (view === 'Sheet') return baseName(folder)
  if (view === 'Settings') return 'Settings'
  if (view === 'Audio') return 'Audio'
  const name = baseName(image)
  if (name === '' && view === 'Video') return 'Video'
  return name
}

// Windows puts the product after the name; elsewhere the name stands alone.
export function windowTitle(view, image, folder, platform = platformName()) {
  const name = titleName(view, image, folder)
  if (name === '') return productName
  return platform === 'windows' ? `${name} - ${productName}` : name
}

// Sets the window's theme from appearance.mode; a failure goes to the caller.
export function applyTheme(mode = settingsStore.appearance.mode) {
  return windowSetTheme(mode === 'system' ? null : mode)
}

// The fonts each choice of font.faces loads before the page shows them.
export const faceFonts = {
  bundled: ['16px Inter', '16px "IBM Plex Mono"'],
  retro: ['16px "IBM Plex Mono"'],
  system: [],
}

// Loads the faces font.faces names, then marks the document with the choice;
// a face that will not load leaves its text in the fallback faces.
export async function loadFaces(faces = settingsStore.font.faces, document = globalThis.document) {
  try {
    await Promise.all((faceFonts[faces] ?? []).map((font) => document.fonts.load(font)))
  } catch (failure) {
    logFailure(`appearance: loading ${productName}'s fonts`, failure)
  }
  document.documentElement.setAttribute('data-faces', faces)
}
