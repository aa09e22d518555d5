// Whether the log the user asked for can be written where it goes. The core
// writes it once, at exit, and a failure then reaches only standard error:
// so the window looks at the folder while the user can still act on it, when
// a window starts with log.record on and when the setting is turned on.

import { watch } from 'vue'
import { homeFolder } from '../bridge.js'
import { diskStat } from '../folders/disk.js'
import { logFolderName, logLine } from './log.js'
import { noticeOnce } from './notices.js'
import { joinPath, pagePath } from './platform.js'
import { settingsStore } from './settings.js'
import { failureWords } from './text.js'

const isMissing = (failure) => failureWords(failure).endsWith('(os error 2)')

const cannot = (cause) => `log: this window's log cannot be written, because ${cause}`

// Answers what keeps the log out of `folder`, or '' when nothing does: the
// folder may be missing (the core makes it), a folder, or a link to one.
export async function logFolderTrouble(folder, stat = diskStat) {
  let entry
  try {
    entry = await stat(folder)
  } catch (failure) {
    return isMissing(failure) ? '' : cannot(`looking at ${folder} said: ${failureWords(failure)}`)
  }
  if (entry?.is_dir) return ''
  if (!entry?.is_symlink) return cannot(`${folder} is a file, not a folder`)
  // The link's own entry says nothing of where it leads; its "." is what the
  // core's write would meet.
  try {
    const target = await stat(`${folder}/.`)
    return target?.is_dir ? '' : cannot(`${folder} is a link that leads to no folder`)
  } catch (failure) {
    return cannot(`${folder} is a link, and following it said: ${failureWords(failure)}`)
  }
}

async function checkLogFolder() {
  const folder = joinPath(pagePath(await homeFolder()), logFolderName)
  const trouble = await logFolderTrouble(folder)
  if (trouble === '') return
  noticeOnce(trouble)
  logLine(trouble)
}

// Looks at the log's folder now when log.record is on, and again each time
// it is turned on. A failure to ask is the log's own and goes to the console.
export function watchLogFolder() {
  return watch(
    () => settingsStore.log.record,
    (on) => {
      if (on === true) checkLogFolder().catch((failure) => console.error('log, looking at its folder:', failure))
    },
    { immediate: true },
  )
}
