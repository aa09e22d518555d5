import { beforeEach, describe, expect, it, vi } from 'vitest'
import { gate, treeDisk } from './testdata/tree_disk.js'

const core = vi.hoisted(() => ({ disk: undefined }))
vi.mock('../bridge.js', () => ({
  invoke: (name, args) => core.disk.invoke(name, args),
  homeFolder: async () => '/home/ada',
  windowLabel: () => 'window-1',
}))

const logged = vi.hoisted(() => [])
vi.mock('../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logLine: (text) => logged.push(text),
  logFailure: (context, failure) => logged.push(`${context}: ${failure}`),
}))

// n pictures named so that their code-unit order is their number's.
const pictures = (folder, n) => Array.from({ length: n }, (_, i) => `${folder}/img${String(i).padStart(4, '0')}.jpg`)

let pager
let settings
beforeEach(async () => {
  logged.length = 0
  vi.resetModules()
  vi.spyOn(performance, 'now').mockReturnValue(0)
  pager = await import('./pager.js')
  settings = await import('../lib/settings.js')
  settings.settingsStore.bucket.images = 200
  settings.settingsStore.sheet.buckets = 10
})

// Lets every call that is not held answer, and every step after it run.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

const places = (buckets) => buckets.map((bucket) => `${bucket.folder}@${bucket.index}`)
const pageShape = () => pager.pagerPage.value.map((b) => [b.folder, b.index, b.first, b.total, b.files.length])
const calls = (name) => core.disk.calls.filter((call) => call.name === name)

describe('a page', () => {
  beforeEach(() => {
    core.disk = treeDisk({
      files: [...pictures('/p/a', 450), ...pictures('/p/b', 3), ...pictures('/p/c/d', 5), '/p/c/notes.txt'],
      folders: ['/p/empty'],
    })
  })

  it('cuts a folder into buckets and goes on with the next folders that hold pictures', async () => {
    await pager.pagerStart('/p/a')
    expect(pageShape()).toEqual([
      ['/p/a', 0, 1, 450, 200],
      ['/p/a', 200, 201, 450, 200],
      ['/p/a', 400, 401, 450, 50],
      ['/p/b', 0, 1, 3, 3],
      ['/p/c/d', 0, 1, 5, 5],
    ])
    const first = pager.pagerPage.value[0].files[0]
    expect(first).toMatchObject({ name: 'img0000.jpg', path: '/p/a/img0000.jpg', extension: '.jpg', mime: 'image/jpeg' })
    expect(pager.pagerPage.value[2].files.at(-1).path).toBe('/p/a/img0449.jpg')
    expect([pager.previousState.value, pager.nextState.value]).toEqual(['looking', 'looking'])
    await settle()
    expect([pager.previousState.value, pager.nextState.value]).toEqual(['none', 'none'])
    expect(logged).toEqual([
      'pager: page 1, read 13 folders in 0 ms for the page and its look-ahead, 0 unreadable, nothing after, nothing before',
    ])
    expect(pager.pagerProgress.value).toEqual({ count: 13, milliseconds: 0 })
    expect(calls('find_folders').every((call) => call.examine === 1000)).toBe(true)
  })

  it('lists a folder once for all of its buckets on the page', async () => {
    await pager.pagerStart('/p/a')
    expect(pager.pagerPage.value.filter((bucket) => bucket.folder === '/p/a')).toHaveLength(3)
    expect(calls('disk_readdir').filter((call) => call.path === '/p/a')).toHaveLength(1)
  })

  it('starts in a folder without pictures at the first folder after it that has some', async () => {
    await pager.pagerStart('/p')
    expect(places(pager.pagerPage.value)).toEqual(['/p/a@0', '/p/a@200', '/p/a@400', '/p/b@0', '/p/c/d@0'])
    await pager.pagerStart('/p/c')
    expect(places(pager.pagerPage.value)).toEqual(['/p/c/d@0'])
  })

  it('offers Next only when a page lies after, and shows it', async () => {
    settings.settingsStore.sheet.buckets = 2
    await pager.pagerStart('/p/a')
    await settle()
    expect(pager.nextState.value).toBe('ready')
    expect(pager.previousState.value).toBe('none')
    await pager.pagerNext()
    expect(places(pager.pagerPage.value)).toEqual(['/p/a@400', '/p/b@0'])
    await settle()
    await pager.pagerNext()
    expect(places(pager.pagerPage.value)).toEqual(['/p/c/d@0'])
    await settle()
    expect(pager.nextState.value).toBe('none')
    const before = core.disk.calls.length
    await pager.pagerNext()
    expect(core.disk.calls.length).toBe(before)
    expect(logged.at(-1)).toBe('pager: page 3, read 12 folders in 0 ms for the page and its look-ahead, 0 unreadable, nothing after, previous ready')
  })

  it('gives an empty page with nothing either way on a disk without pictures after the start', async () => {
    core.disk = treeDisk({ files: ['/q/notes.txt'], folders: ['/q/x/y'] })
    await pager.pagerStart('/q')
    await settle()
    expect(pager.pagerPage.value).toEqual([])
    expect([pager.previousState.value, pager.nextState.value]).toEqual(['none', 'none'])
    expect(logged).toEqual([])
    await pager.pagerRefresh()
    await pager.pagerPrevious()
    expect(pager.pagerPage.value).toEqual([])
  })

  // A page that started again returns to the page its window showed.
  it.each([
    [400, ['/p/a@400', '/p/b@0']],
    [600, ['/p/b@0', '/p/c/d@0']], // past the folder's end (it shrank): the folders after it
    [-3, ['/p/a@0', '/p/a@200']],
    [2.5, ['/p/a@0', '/p/a@200']],
  ])('starts at the bucket that holds the folder\'s picture %s', async (index, expected) => {
    settings.settingsStore.sheet.buckets = 2
    await pager.pagerStart('/p/a', index)
    expect(places(pager.pagerPage.value)).toEqual(expected)
    await pager.pagerStart('/p/a', 399)
    expect(places(pager.pagerPage.value)).toEqual(['/p/a@200', '/p/a@400'])
  })

  it('refuses a start that names no folder', async () => {
    await expect(pager.pagerStart('  ')).rejects.toThrow('pager: expected a folder:   ')
    await expect(pager.pagerStart(undefined)).rejects.toThrow('pager: expected a folder: undefined')
    expect(core.disk.calls).toEqual([])
  })
})

describe('Previous', () => {
  beforeEach(() => {
    core.disk = treeDisk({ files: [...pictures('/p/a', 300), ...pictures('/p/a/x', 50), ...pictures('/p/b', 450)] })
  })

  it('offers the folder\'s earlier buckets nearest first, then the last buckets of the folders before it', async () => {
    settings.settingsStore.sheet.buckets = 5
    await pager.pagerStart('/p/a')
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/a@0', '/p/a@200', '/p/a/x@0', '/p/b@0', '/p/b@200'])
    await pager.pagerNext()
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/b@400'])
    expect(pager.previousState.value).toBe('ready')
    await pager.pagerPrevious()
    expect(places(pager.pagerPage.value)).toEqual(['/p/a@0', '/p/a@200', '/p/a/x@0', '/p/b@0', '/p/b@200'])
    await settle()
    expect(pager.previousState.value).toBe('none')
  })

  it('takes only as many earlier buckets as a page holds', async () => {
    settings.settingsStore.sheet.buckets = 2
    await pager.pagerStart('/p/b')
    await pager.pagerRefresh()
    await settle()
    await pager.pagerNext()
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/b@400'])
    await pager.pagerPrevious()
    expect(places(pager.pagerPage.value)).toEqual(['/p/b@0', '/p/b@200'])
  })

  it('near the top of the disk is a full page that overlaps the current one', async () => {
    settings.settingsStore.sheet.buckets = 3
    await pager.pagerStart('/p/a/x')
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/a/x@0', '/p/b@0', '/p/b@200'])
    await pager.pagerPrevious()
    expect(places(pager.pagerPage.value)).toEqual(['/p/a@0', '/p/a@200', '/p/a/x@0'])
    await settle()
    expect(pager.previousState.value).toBe('none')
    expect(pager.nextState.value).toBe('ready')
  })
})

describe('a refresh', () => {
  beforeEach(() => {
    core.disk = treeDisk({ files: [...pictures('/p/a', 100), ...pictures('/p/b', 450)] })
    settings.settingsStore.sheet.buckets = 1
  })

  async function pageAtFourHundred() {
    await pager.pagerStart('/p/b')
    await settle()
    await pager.pagerNext()
    await settle()
    await pager.pagerNext()
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/b@400'])
  }

  it('remakes the page from the first index rounded down to the new bucket size', async () => {
    await pageAtFourHundred()
    settings.settingsStore.bucket.images = 150
    await pager.pagerRefresh()
    expect(pageShape()).toEqual([['/p/b', 300, 301, 450, 150]])
    await settle()
    await pager.pagerPrevious()
    expect(pageShape()).toEqual([['/p/b', 150, 151, 450, 150]])
  })

  it('with unchanged settings does nothing and keeps the page', async () => {
    await pageAtFourHundred()
    const page = pager.pagerPage.value
    const before = core.disk.calls.length
    await pager.pagerRefresh()
    await settle()
    expect(pager.pagerPage.value).toBe(page)
    expect(core.disk.calls.length).toBe(before)
  })

  it('follows a change of the bucket count too', async () => {
    await pageAtFourHundred()
    settings.settingsStore.sheet.buckets = 3
    await pager.pagerRefresh()
    expect(places(pager.pagerPage.value)).toEqual(['/p/b@400'])
    await settle()
    await pager.pagerPrevious()
    expect(places(pager.pagerPage.value)).toEqual(['/p/a@0', '/p/b@0', '/p/b@200'])
  })
})

describe('runs that overlap', () => {
  beforeEach(() => {
    core.disk = treeDisk({ files: [...pictures('/p/a', 10), ...pictures('/p/b', 10), ...pictures('/p/c', 10)] })
  })

  it('an overtaken start never shows its page and stops searching after its current call', async () => {
    const held = gate()
    core.disk.hold = (name, args) => (name === 'find_folders' && args.from === '/p/a' && args.forward ? held.promise : undefined)
    const older = pager.pagerStart('/p/a')
    await settle()
    expect(calls('find_folders')).toHaveLength(1)
    const shown = []
    await pager.pagerStart('/p/c')
    shown.push(places(pager.pagerPage.value))
    await settle()
    const searchesBefore = calls('find_folders').length
    held.open()
    await older
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/c@0'])
    expect(shown).toEqual([['/p/c@0']])
    expect(calls('find_folders')).toHaveLength(searchesBefore)
    expect(calls('disk_readdir').map((call) => call.path)).toEqual(['/p/c'])
    expect(logged).toEqual([
      'pager: page 1, read 9 folders in 0 ms for the page and its look-ahead, 0 unreadable, nothing after, previous ready',
    ])
    expect(pager.previousState.value).toBe('ready')
  })

  it('a look-ahead overtaken by Next leaves the new page\'s states alone', async () => {
    settings.settingsStore.sheet.buckets = 1
    await pager.pagerStart('/p/a')
    await settle()
    const held = gate()
    core.disk.hold = (name, args) => (name === 'find_folders' && !args.forward ? held.promise : undefined)
    await pager.pagerNext()
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/b@0'])
    expect(pager.previousState.value).toBe('looking')
    core.disk.hold = () => undefined
    await pager.pagerNext()
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/c@0'])
    expect([pager.previousState.value, pager.nextState.value]).toEqual(['ready', 'none'])
    held.open()
    await settle()
    expect([pager.previousState.value, pager.nextState.value]).toEqual(['ready', 'none'])
    await pager.pagerPrevious()
    expect(places(pager.pagerPage.value)).toEqual(['/p/b@0'])
  })
})

describe('what the disk says', () => {
  it('captions count the listing when the peeked count disagrees with it', async () => {
    core.disk = treeDisk({ files: pictures('/p/a', 300) })
    const invoke = core.disk.invoke
    core.disk.invoke = async (name, args) => {
      const answer = await invoke(name, args)
      return name === 'disk_peek' && args.path === '/p/a' ? { ...answer, files: 450 } : answer
    }
    await pager.pagerStart('/p/a')
    expect(pageShape()).toEqual([
      ['/p/a', 0, 1, 300, 200],
      ['/p/a', 200, 201, 300, 100],
      ['/p/a', 400, 401, 300, 0],
    ])
  })

  it('logs a folder it cannot read, counts the search\'s refusals, and goes on', async () => {
    core.disk = treeDisk({ files: [...pictures('/p/a', 3), ...pictures('/p/m/z', 2)], unreadable: ['/p/m'] })
    await pager.pagerStart('/p/gone')
    await settle()
    expect(places(pager.pagerPage.value)).toEqual([])
    expect(logged).toEqual(['pager: could not list a folder, No such file or directory (os error 2)'])
    logged.length = 0
    await pager.pagerStart('/p/a')
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/a@0'])
    expect(logged).toEqual([
      'pager: page 1, read 8 folders in 0 ms for the page and its look-ahead, 1 unreadable, nothing after, nothing before',
    ])
  })

  it('ends a direction\'s search when the core fails it, keeping what was found', async () => {
    core.disk = treeDisk({ files: [...pictures('/p/a', 3), ...pictures('/p/b', 3)] })
    const invoke = core.disk.invoke
    core.disk.invoke = async (name, args) => {
      if (name === 'find_folders' && !args.forward) throw 'the command panicked: task 7 panicked with message "boom"'
      return invoke(name, args)
    }
    await pager.pagerStart('/p/b')
    await settle()
    expect(places(pager.pagerPage.value)).toEqual(['/p/b@0'])
    expect(pager.previousState.value).toBe('none')
    expect(logged).toEqual([
      'pager: could not find the next folders, the command panicked: task 7 panicked with message "boom"',
      'pager: page 1, read 5 folders in 0 ms for the page and its look-ahead, 0 unreadable, nothing after, nothing before',
    ])
  })

  it('resumes a search from where the last call stopped', async () => {
    const folders = Array.from({ length: 30 }, (_, i) => `/p/f${String(i).padStart(2, '0')}`)
    core.disk = treeDisk({ files: folders.flatMap((folder) => pictures(folder, 1)) })
    const invoke = core.disk.invoke
    // A core that stops every call early, as a busy disk's examine bound does.
    core.disk.invoke = (name, args) => invoke(name, name === 'find_folders' ? { ...args, examine: 4 } : args)
    await pager.pagerStart('/p/f00')
    expect(places(pager.pagerPage.value)).toEqual(folders.slice(0, 10).map((folder) => `${folder}@0`))
    expect(calls('find_folders').length).toBeGreaterThan(1)
    await settle()
    await pager.pagerNext()
    expect(places(pager.pagerPage.value)).toEqual(folders.slice(10, 20).map((folder) => `${folder}@0`))
  })

  it('publishes the progress at most every 250 ms while it reads', async () => {
    core.disk = treeDisk({ files: [...pictures('/p/a', 3), ...pictures('/p/b', 3)] })
    let clock = 0
    performance.now.mockImplementation(() => (clock += 100))
    const seen = []
    const { watch } = await import('vue')
    watch(pager.pagerProgress, (progress) => seen.push(progress), { flush: 'sync' })
    await pager.pagerStart('/p/a')
    await settle()
    expect(seen.length).toBeGreaterThan(2)
    expect(seen.at(-1).count).toBe(seen.reduce((most, progress) => Math.max(most, progress.count), 0))
    expect(logged.at(-1)).toMatch(/^pager: page 1, read \d+ folders in \d+ ms for the page/)
  })
})
