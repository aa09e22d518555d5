// Opening and dropping files: the open box, a path chosen or dropped (a link
// stands for what it leads to), and the view each kind of path goes to.

import { diskStat } from '../../folders/disk.js'
import { openedPath } from '../../folders/links.js'
import { currentFolder, currentImage } from '../../folders/model.js'
import { isMedia } from '../../lib/file_types.js'
import { picturesFolder } from '../../lib/known_folders.js'
import { dialogOpen } from '../../lib/machine.js'
import { pagePath } from '../../lib/platform.js'
import { call } from './shell_host.js'

// Whether the player takes the file: a video or audio type the media library
// plays here.
export const isPlayable = (path, platform) => typeof path === 'string' && isMedia(path, platform)

const isFolder = (path) => diskStat(path).then((stat) => stat?.is_dir === true, () => false)

export function dropsPart(shell) {
  const { state } = shell

  async function openDialog(options = {}) {
    const start = currentFolder.value || (await picturesFolder())
    const chosen = await dialogOpen({ ...options, start })
    if (Array.isArray(chosen) && chosen.length > 0) await openPath(pagePath(chosen[0]))
  }

  async function openPath(chosen) {
    const path = await openedPath(chosen)
    const stat = await diskStat(path)
    const sheet = shell.viewOf('Sheet')
    if (stat.is_dir) {
      await call(sheet, 'folderOpen', path)
      await shell.showView('Sheet')
      return
    }
    if (state.view === 'Table') {
      await call(shell.viewOf('Table'), 'onDrop', path)
      return
    }
    await call(sheet, 'onDrop', path)
    await shell.showView(currentImage.value === path ? 'Table' : 'Sheet')
  }

  async function dropPath(dropped) {
    const path = await openedPath(dropped)
    if (isPlayable(path, shell.platform) && state.view !== 'Audio') {
      if (state.view === 'Table') await shell.showView('Sheet')
      await shell.showView('Audio')
      const audio = shell.viewOf('Audio')
      await audio?.started
      await call(audio, 'onDrop', path)
      return
    }
    // The table shows pictures: a folder dropped on it opens on the sheet, as
    // a folder chosen in the open box does. A path that cannot be looked at
    // goes to the table as a file, which says what is wrong with it.
    if (state.view === 'Table' && (await isFolder(path))) {
      await call(shell.viewOf('Sheet'), 'folderOpen', path)
      await shell.showView('Sheet')
      return
    }
    if (state.view === 'Settings') await shell.showView('Sheet')
    await call(shell.shown(), 'onDrop', path)
  }

  // A drop on the window or on a video window: the first of its paths.
  function dropped(paths) {
    if (Array.isArray(paths) && paths.length > 0) shell.act(() => dropPath(pagePath(paths[0])))
  }

  return { openDialog, openPath, dropPath, dropped }
}
