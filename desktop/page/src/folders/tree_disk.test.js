// The test disk answers the folder search as the core does: the same cases
// run against the real core in desktop/core/folder_search_page_test.cpp.
import { readFileSync } from 'node:fs'
import { expect, it } from 'vitest'
import { treeDisk } from './testdata/tree_disk.js'

const shared = JSON.parse(readFileSync(new URL('./testdata/folder_search_cases.json', import.meta.url), 'utf8'))
const root = '/r'
const full = (relative) => (relative === '' ? root : `${root}/${relative}`)
const relative = (path) => (path === root ? '' : path.slice(root.length + 1))
const rootAncestors = 1

const disk = treeDisk({ files: shared.files.map(full), folders: shared.folders.map(full) })

it.each(shared.cases.map((c) => [`${c.forward ? 'forward' : 'backward'} from "${c.from}", want ${c.want}, examine ${c.examine}`, c]))(
  '%s',
  async (_, c) => {
    const found = await disk.invoke('find_folders', {
      from: full(c.from), forward: c.forward, extensions: shared.extensions, want: c.want, examine: c.examine,
    })
    expect({
      folders: found.folders.map((folder) => [relative(folder.path), folder.files]),
      stopped: relative(found.stopped),
      done: found.done,
      examined: found.examined - rootAncestors,
      refused: found.refused,
    }).toEqual({ folders: c.folders, stopped: c.stopped, done: c.done, examined: c.examined, refused: c.refused })
  },
)
