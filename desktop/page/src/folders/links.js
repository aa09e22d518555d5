// A picture opened by a link (on the command line, by a drop or through the
// open box) stands for the file the link leads to. The folder listings leave
// links out, so the link's own folder would not hold it: the table would show
// that folder's first picture instead, and nothing when the folder holds
// only links. Its target is found in its own folder's listing, and the
// pictures before and after it there are the ones a flip reaches.

import { pagePath } from '../lib/platform.js'
import { diskStat } from './disk.js'

// The path a file is opened by: a link's target (every link on the way
// resolved), else the path itself, also when it cannot be looked at; the
// caller's own reading of it then says what is wrong.
export async function openedPath(path) {
  let stat
  try {
    stat = await diskStat(path)
  } catch {
    return path
  }
  const target = stat?.is_symlink === true ? stat.target : undefined
  return typeof target === 'string' && target !== '' ? pagePath(target) : path
}
