import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'

// The home folder's entries as disk_stat answers them: a record, or the
// failure text it throws.
const disk = vi.hoisted(() => ({ entries: {}, asked: [] }))
vi.mock('../bridge.js', () => ({
  homeFolder: async () => '/home/ada',
  windowLabel: () => 'window-1',
  invoke: async (name, { path }) => {
    if (name !== 'disk_stat') throw new Error(`no command ${name}`)
    disk.asked.push(path)
    const entry = disk.entries[path] ?? 'No such file or directory (os error 2)'
    if (typeof entry === 'string') throw entry
    return entry
  },
}))
const logged = vi.hoisted(() => [])
vi.mock('./log.js', async (importOriginal) => ({ ...(await importOriginal()), logLine: (text) => logged.push(text) }))

const folder = '/home/ada/vamu-temp'
const entry = (kind) => ({ is_file: kind === 'file', is_dir: kind === 'dir', is_symlink: kind === 'link', size: 0 })
const cannot = (cause) => `log: this window's log cannot be written, because ${cause}`

let logFolder
let notices
let settings
beforeEach(async () => {
  disk.entries = {}
  disk.asked = []
  logged.length = 0
  vi.resetModules()
  logFolder = await import('./log_folder.js')
  notices = await import('./notices.js')
  settings = await import('./settings.js')
})

describe('the log folder', () => {
  it.each([
    ['missing, made by the core at exit', {}, ''],
    ['a folder', { [folder]: entry('dir') }, ''],
    ['a link to a folder', { [folder]: entry('link'), [`${folder}/.`]: entry('dir') }, ''],
    ['a plain file', { [folder]: entry('file') }, cannot(`${folder} is a file, not a folder`)],
    ['a dangling link', { [folder]: entry('link') },
      cannot(`${folder} is a link, and following it said: No such file or directory (os error 2)`)],
    ['a link to a file', { [folder]: entry('link'), [`${folder}/.`]: 'Not a directory (os error 20)' },
      cannot(`${folder} is a link, and following it said: Not a directory (os error 20)`)],
    ['in a home that cannot be looked into', { [folder]: 'Permission denied (os error 13)' },
      cannot(`looking at ${folder} said: Permission denied (os error 13)`)],
  ])('%s', async (_, entries, trouble) => {
    disk.entries = entries
    expect(await logFolder.logFolderTrouble(folder)).toBe(trouble)
  })
})

describe('looking at the log folder', () => {
  let stop
  afterEach(() => stop?.())

  it('looks only while log.record is on, and names a folder the log cannot go into once', async () => {
    disk.entries = { [folder]: entry('file') }
    stop = logFolder.watchLogFolder()
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(disk.asked).toEqual([])
    settings.settingsStore.log.record = true
    await vi.waitFor(() => expect([...notices.windowNotices]).toEqual([cannot(`${folder} is a file, not a folder`)]))
    expect(logged).toEqual([...notices.windowNotices])

    settings.settingsStore.log.record = false
    await nextTick()
    settings.settingsStore.log.record = true
    await vi.waitFor(() => expect(disk.asked).toEqual([folder, folder]))
    await vi.waitFor(() => expect(logged).toHaveLength(2))
    expect(notices.windowNotices).toHaveLength(1)
  })

  it('looks at once when the window starts with log.record on, and says nothing of a good folder', async () => {
    disk.entries = { [folder]: entry('dir') }
    settings.settingsStore.log.record = true
    stop = logFolder.watchLogFolder()
    await vi.waitFor(() => expect(disk.asked).toEqual([folder]))
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect([...notices.windowNotices]).toEqual([])
  })
})
