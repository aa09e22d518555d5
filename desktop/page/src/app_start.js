// What the root component asks before it shows anything: what the window was
// made for and which files it was opened with (a link as the file it leads
// to). The page log is not running yet, so failures go to the web view's
// console.

import { openedPath } from './folders/links.js'
import { pathExtension, windowKind } from './lib/file_types.js'
import { pagePath } from './lib/platform.js'
import { openFiles, windowNote } from './window/window_commands.js'

// Answers {mode: "Browse" or "Video", opened: paths in page form}.
export async function appStart(console = globalThis.console) {
  let note = ''
  try {
    note = String((await windowNote()) ?? '')
  } catch (failure) {
    console.error('app: asking what this window was made for', failure)
  }
  let opened = []
  try {
    const files = await openFiles()
    opened = Array.isArray(files) ? await Promise.all(files.map((file) => openedPath(pagePath(file)))) : []
  } catch (failure) {
    console.error('app: asking what this window was opened with', failure)
  }
  const mode = note === 'Video' ? 'Video' : opened.length > 0 ? windowKind(pathExtension(opened[0])) : 'Browse'
  return { mode, opened }
}
