// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { fakeEngine } from '../../images/testdata/fake_engine.js'
import { pictureCore } from '../../images/testdata/picture_core.js'
import { fakeSight } from './testdata/fake_sight.js'

const state = vi.hoisted(() => ({ core: undefined, known: undefined, lines: [], thumbs: 0 }))
vi.mock('../../bridge.js', () => ({
  invoke: (name, args) => state.core.invoke(name, args),
  knownFolder: (name, options) => state.known(name, options),
  pagePictures: async () => null,
  pageSuspects: async () => ({ refused: [], suspected: [] }),
}))
vi.mock('../../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logLine: (text) => state.lines.push(text),
  logFailure: (context, failure) => state.lines.push(`${context}: ${failure}`),
  logThumb: () => {
    state.thumbs += 1
  },
  logBucket: () => {},
  logLoad: () => {},
}))

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))
const pictures = (folder, n) => Object.fromEntries(Array.from({ length: n }, (_, i) => [`${folder}/${i}.jpg`, { width: 64, height: 48 }]))

let Sheet
let model
let settings
let wrapper
let engine
beforeEach(async () => {
  vi.resetModules()
  vi.restoreAllMocks()
  state.lines = []
  state.thumbs = 0
  state.known = async (name) => `/home/ada/${name}`
  state.core = pictureCore({ pictures: { ...pictures('/home/ada/Desktop', 3), ...pictures('/p/a', 2), ...pictures('/p/b', 1) } })
  engine = fakeEngine()
  // Every cell in view: a window tall enough for the whole page.
  vi.stubGlobal('IntersectionObserver', fakeSight().Observer)
  ;({ default: Sheet } = await import('./Sheet.vue'))
  model = await import('../../folders/model.js')
  settings = await import('../../lib/settings.js')
  Object.assign(settings.settingsStore.thumbnail, { fit: 'SquareFit', beam: 'Small', small: 120 })
  settings.settingsStore.sheet.buckets = 10
  wrapper = mount(Sheet, { attachTo: document.body })
})
afterEach(() => wrapper.unmount())

// The text of an element with its line breaks as "\n".
const brokenText = (element) => [...element.childNodes].map((node) => {
  if (node.nodeType === 3) return node.textContent
  if (node.nodeName === 'BR') return '\n'
  return node.nodeType === 1 ? brokenText(node) : ''
}).join('')

const captions = () => wrapper.findAll('.myBucketCaption').map((caption) => caption.text())
// The page's buckets join the document one a frame.
const pageShown = (buckets = 1) => vi.waitFor(() => expect(wrapper.findAll('.myBucket').length).toBeGreaterThanOrEqual(buckets))
const calls = (name) => state.core.calls.filter((call) => call.name === name).length
const button = (text) => wrapper.findAll('button, a').find((b) => b.text() === text)

describe('the welcome text', () => {
  it('says what the program is and offers ways in', () => {
    const paragraphs = wrapper.findAll('.myWelcome p').map((p) => brokenText(p.element).trim())
    expect(paragraphs).toEqual([
      'Vamu',
      'A multimedia file manager designed\nwith privacy and precision in mind',
      'Browse Desktop, Documents, Downloads,\nchoose a folder, or open a file.',
      'S key for settings and options,\nH key for quick help,\nand web-based User Guide.',
    ])
    expect(wrapper.findAll('.myPagerBar')).toHaveLength(0)
  })

  it('opens a known folder\'s first page', async () => {
    await button('Desktop').trigger('click')
    await pageShown()
    expect(model.currentFolder.value).toBe('/home/ada/Desktop')
    // Pictures smaller than their fit: canvases of their own 64 x 48 pixels.
    await vi.waitFor(() => expect(captions()).toEqual([
      '/home/ada/Desktop · Images 1 through 3 of 3 · 36\u2009KB',
      '/p/a · Images 1 through 2 of 2 · 24\u2009KB',
      '/p/b · Image 1 of 1 · 12\u2009KB',
    ]))
    expect(wrapper.find('.myWelcome').exists()).toBe(false)
  })

  // A new home has none of them: the shell makes the one the user opens.
  it.each(['Desktop', 'Documents', 'Downloads'])('asks the shell to make %s when it is missing', async (name) => {
    const asked = []
    state.known = async (...ask) => {
      asked.push(ask)
      return `/home/ada/${ask[0]}`
    }
    await button(name).trigger('click')
    await vi.waitFor(() => expect(asked).toEqual([[name, { make: true }]]))
  })

  it.each([
    ['a known folder the shell cannot find', async () => { throw 'shell: no folder named Desktop' }, 'sheet: finding a folder: shell: no folder named Desktop'],
    ['a known folder that cannot be listed', async () => '/home/ada/Gone', 'sheet: opening /home/ada/Gone: No such file or directory (os error 2)'],
  ])('logs %s', async (_, known, line) => {
    state.known = known
    await button('Desktop').trigger('click')
    await vi.waitFor(() => expect(state.lines).toEqual([line]))
  })

  it('asks the Shell for the open box, and opens the guide with the system', async () => {
    await button('folder').trigger('click')
    await button('file').trigger('click')
    expect(wrapper.emitted('open')).toEqual([[{ folder: true }], [{}]])
    const click = new MouseEvent('click', { bubbles: true, cancelable: true })
    button('User Guide').element.dispatchEvent(click)
    expect(click.defaultPrevented).toBe(true)
    await settle()
    expect(state.core.calls.filter((call) => call.name === 'process_open')).toEqual([{ name: 'process_open', target: 'https://vamu.app/help' }])
  })
})

describe('a settings file the window cannot use', () => {
  const troubles = () => wrapper.findAll('.mySheetTroubles p').map((p) => p.text())

  it('is named at the top, over the welcome text or the page, with what that costs', async () => {
    expect(wrapper.find('.mySheetTroubles').exists()).toBe(false)
    settings.settingsTroubles.push('settings: leaving alone /home/ada/vamu.toml, because reading one said: Is a directory (os error 21)')
    await settle()
    expect(troubles()).toEqual([
      'settings: leaving alone /home/ada/vamu.toml, because reading one said: Is a directory (os error 21)',
      'so the settings changed in this window last only until it closes',
    ])
    expect(wrapper.element.firstElementChild.classList.contains('mySheetTroubles')).toBe(true)
    await button('Desktop').trigger('click')
    await pageShown()
    expect(troubles()).toHaveLength(2)
    expect(wrapper.element.firstElementChild.classList.contains('mySheetTroubles')).toBe(true)
  })

  it('is followed by what the window set aside, which costs no settings', async () => {
    const notices = await import('../../lib/notices.js')
    const kept = 'settings: could not read the file, Invalid TOML document (line 2, column 1), so what it held was kept in /home/ada/vamu.toml.damaged-2024-03-05T14-07-09-123Z and the factory values written in its place'
    notices.noticeOnce(kept)
    notices.noticeOnce(kept)
    await settle()
    expect(troubles()).toEqual([kept])
    const noLog = "log: this window's log cannot be written, because /home/ada/vamu-temp is a file, not a folder"
    notices.noticeOnce(noLog)
    settings.settingsTroubles.push('settings: writing /home/ada/vamu.toml: Read-only file system (os error 30)')
    await settle()
    expect(troubles()).toEqual([
      'settings: writing /home/ada/vamu.toml: Read-only file system (os error 30)',
      'so the settings changed in this window last only until it closes',
      kept,
      noLog,
    ])
  })
})

describe('starting and coming back', () => {
  it('starts from the current folder once, and remakes the buckets when the fit changed', async () => {
    await model.openFolder('/p/a')
    await wrapper.vm.start()
    await pageShown(2)
    expect(captions().map((caption) => caption.split(' · ').slice(0, 2).join(' · '))).toEqual([
      '/p/a · Images 1 through 2 of 2',
      '/p/b · Image 1 of 1',
    ])
    await vi.waitFor(() => expect(calls('disk_read')).toBe(3))
    const listings = calls('disk_readdir')
    await wrapper.vm.start() // back from the table, nothing moved
    await settle()
    expect([calls('disk_readdir'), calls('disk_read')]).toEqual([listings, 3])

    wrapper.element.scrollTop = 400
    settings.settingsStore.thumbnail.fit = 'RowFit'
    await wrapper.vm.start()
    await vi.waitFor(() => expect(calls('disk_read')).toBe(6)) // every bucket made anew
    expect(calls('disk_readdir')).toBe(listings)
    expect(wrapper.element.scrollTop).toBe(0)
    const memory = wrapper.findComponent({ name: 'BucketMemory' })
    await vi.waitFor(() => expect(memory.props()).toMatchObject({ buckets: 2, thumbnails: 3, fit: 'RowFit', beam: 'Small', bytes: 3 * 64 * 48 * 4 }))
    expect(memory.props('read')).toEqual({ count: expect.any(Number), milliseconds: expect.any(Number) })
  })

  it('keeps every bucket a remade page still holds, and reads only the new ones', async () => {
    // One image a bucket: /p/a gives two buckets, /p/b one.
    settings.settingsStore.bucket.images = 1
    settings.settingsStore.sheet.buckets = 2
    await model.openFolder('/p/a')
    await wrapper.vm.start()
    await pageShown(2)
    await vi.waitFor(() => expect(calls('disk_read')).toBe(2))
    const before = wrapper.findAll('.myBucket').map((bucket) => bucket.element)
    const paintedBefore = wrapper.findAll('canvas').map((canvas) => canvas.element)

    settings.settingsStore.sheet.buckets = 3
    await wrapper.vm.start()
    await pageShown(3)
    await vi.waitFor(() => expect(captions()[2]).toMatch(/\u2009KB$/))
    await settle()
    expect(state.core.calls.filter((call) => call.name === 'disk_read').map((call) => call.path))
      .toEqual(['/p/a/0.jpg', '/p/a/1.jpg', '/p/b/0.jpg'])
    const after = wrapper.findAll('.myBucket').map((bucket) => bucket.element)
    expect(after.slice(0, 2).every((element, i) => element === before[i])).toBe(true)
    // Their thumbnails stay painted, and the memory table counts all three.
    expect(paintedBefore.map((canvas) => [canvas.isConnected, canvas.width])).toEqual([[true, 64], [true, 64]])
    const memory = wrapper.findComponent({ name: 'BucketMemory' })
    await vi.waitFor(() => expect(memory.props()).toMatchObject({ buckets: 3, thumbnails: 3, bytes: 3 * 64 * 48 * 4 }))
  })

  it('keeps a page opened before the sheet was first shown when it is shown', async () => {
    await wrapper.vm.folderOpen('/p/a')
    await pageShown(2)
    await vi.waitFor(() => expect(calls('disk_read')).toBe(3))
    await wrapper.vm.start()
    await settle()
    await settle()
    expect(calls('disk_read')).toBe(3)
  })

  // A window whose web process ended came back at the welcome text.
  it('returns to the folder, picture and page a page that started again was given', async () => {
    settings.settingsStore.bucket.images = 2
    settings.settingsStore.sheet.buckets = 1
    await wrapper.vm.returnTo({ folder: '/home/ada/Desktop', image: '/home/ada/Desktop/1.jpg', page: { folder: '/home/ada/Desktop', index: 2 } })
    await pageShown()
    expect([model.currentFolder.value, model.currentImage.value]).toEqual(['/home/ada/Desktop', '/home/ada/Desktop/1.jpg'])
    expect(captions()[0]).toMatch(/^\/home\/ada\/Desktop · Image 3 of 3/)
    expect(wrapper.find('.myWelcome').exists()).toBe(false)
    // Shown again with nothing moved, the page stays.
    const listings = calls('disk_readdir')
    await wrapper.vm.start()
    await settle()
    expect(calls('disk_readdir')).toBe(listings)
  })

  it('returns to the page even when the picture it showed is gone, and says so', async () => {
    await wrapper.vm.returnTo({ folder: '/gone', image: '/gone/1.jpg', page: { folder: '/p/a', index: 0 } })
    await pageShown()
    expect(captions()[0]).toMatch(/^\/p\/a · Images 1 through 2/)
    expect(state.lines).toEqual(['sheet: returning to /gone/1.jpg: No such file or directory (os error 2)'])
  })

  it('opens a dropped picture\'s folder', async () => {
    await wrapper.vm.onDrop('/p/b/0.jpg')
    await pageShown()
    expect([model.currentFolder.value, model.currentImage.value]).toEqual(['/p/b', '/p/b/0.jpg'])
    expect(captions()[0]).toMatch(/^\/p\/b · Image 1 of 1/)
    await expect(wrapper.vm.onDrop('/p/missing/0.jpg')).rejects.toBe('No such file or directory (os error 2)')
  })

  // A dropped folder once opened the folder it lies in.
  it.each([
    ['a folder of pictures opens that folder', '/p/a', '/p/a', '/p/a/0.jpg', '/p/a · Images 1 through 2'],
    ['a folder of folders opens itself, its page from the first folder under it', '/p', '/p', '', '/p/a · Images 1 through 2'],
    ['a picture opens its folder', '/p/a/1.jpg', '/p/a', '/p/a/1.jpg', '/p/a · Images 1 through 2'],
  ])('dropped, %s', async (_, dropped, folder, image, firstCaption) => {
    await wrapper.vm.onDrop(dropped)
    await pageShown()
    expect([model.currentFolder.value, model.currentImage.value]).toEqual([folder, image])
    expect(captions()[0]).toMatch(new RegExp(`^${firstCaption}`))
    // Back from the table with nothing moved, the page stays.
    const listings = calls('disk_readdir')
    await wrapper.vm.start()
    await settle()
    expect(calls('disk_readdir')).toBe(listings)
  })
})

describe('input', () => {
  beforeEach(async () => {
    await model.openFolder('/p/a')
    await wrapper.vm.start()
    await pageShown(2)
  })

  it('puts a double-clicked thumbnail on the table without restarting the pager when the sheet comes back', async () => {
    await wrapper.find('[data-path="/p/a/1.jpg"] .myTileCaption').trigger('dblclick')
    expect(model.currentImage.value).toBe('/p/a/1.jpg')
    await wrapper.find('[data-path="/p/b/0.jpg"]').trigger('dblclick')
    await vi.waitFor(() => expect(wrapper.emitted('table')).toHaveLength(2))
    expect([model.currentFolder.value, model.currentImage.value]).toEqual(['/p/b', '/p/b/0.jpg'])
    const listings = calls('disk_readdir')
    await wrapper.vm.start()
    await settle()
    expect(calls('disk_readdir')).toBe(listings)
    expect(captions()[0]).toMatch(/^\/p\/a /)

    await wrapper.find('.myFlow').trigger('dblclick') // the gap between thumbnails
    await settle()
    expect(wrapper.emitted('table')).toHaveLength(2)
  })

  // A double click on a thumbnail whose file or folder had gone since the
  // sheet showed it once did nothing at all, or put another picture on the
  // table: the table must get that picture, to say why it cannot be drawn.
  it.each([
    ['its file was deleted', '/p/b/0.jpg', { ...pictures('/p/a', 2), '/p/b/other.jpg': { width: 64, height: 48 } }],
    ['its folder went', '/p/b/0.jpg', pictures('/p/a', 2)],
    ['its file was deleted from the current folder', '/p/a/1.jpg', { ...pictures('/p/a', 1), ...pictures('/p/b', 1) }],
  ])('puts a thumbnail on the table when %s', async (_, path, left) => {
    state.core = pictureCore({ pictures: left })
    await wrapper.find(`[data-path="${path}"]`).trigger('dblclick')
    await vi.waitFor(() => expect(wrapper.emitted('table')).toHaveLength(1))
    expect(model.currentImage.value).toBe(path)
    expect(model.currentIndex()).not.toBe(-1)
  })

  it.each([
    [{ key: 's' }, 'settings'],
    [{ key: 'a' }, 'audio'],
    [{ key: 's', ctrlKey: true }, undefined],
    [{ key: 'a', metaKey: true }, undefined],
    [{ key: 'S' }, undefined],
  ])('answers the key %j', (event, emitted) => {
    wrapper.vm.onKey(event)
    expect(Object.keys(wrapper.emitted()).filter((name) => ['settings', 'audio'].includes(name))).toEqual(emitted ? [emitted] : [])
  })
})

// The scroll keys act on the element that has the focus; with none, they once
// did nothing until the sheet was clicked.
describe('the keyboard', () => {
  const focusedIs = (element) => document.activeElement === element

  it.each([
    ['nothing', () => undefined, (sheet) => sheet],
    ['a button of another view', () => document.body.appendChild(document.createElement('button')), (sheet) => sheet],
    ['a field being typed in', () => document.body.appendChild(document.createElement('input')), (_, held) => held],
    ['a button on the sheet', () => wrapper.find('.myWelcomeButton').element, (_, held) => held],
  ])('goes to the sheet as it shows when %s has it', async (_, focusFirst, expected) => {
    const held = focusFirst()
    try {
      held?.focus()
      await wrapper.vm.start()
      expect(focusedIs(expected(wrapper.element, held))).toBe(true)
    } finally {
      if (held && !wrapper.element.contains(held)) held.remove()
    }
  })

  it('goes to the sheet again each time it shows', async () => {
    await wrapper.vm.start()
    wrapper.element.blur()
    expect(focusedIs(wrapper.element)).toBe(false)
    await wrapper.vm.start() // back from the table
    expect(focusedIs(wrapper.element)).toBe(true)
  })

  it('goes to the sheet when the welcome button that had it makes way for the page', async () => {
    await wrapper.vm.start()
    const desktop = button('Desktop')
    desktop.element.focus()
    await desktop.trigger('click')
    await pageShown()
    expect(desktop.element.isConnected).toBe(false)
    expect(focusedIs(wrapper.element)).toBe(true)
  })
})

describe('the pager bars', () => {
  it('offers each way while its page is ready, and names the ends of the disk', async () => {
    settings.settingsStore.sheet.buckets = 1
    await model.openFolder('/home/ada/Desktop')
    await wrapper.vm.start()
    await pageShown()
    const bars = () => wrapper.findAll('.myPagerBar').map((bar) => bar.findAll('button').map((b) => [b.text(), b.element.disabled]))
    const both = (bar) => [bar, bar]
    await vi.waitFor(() => expect(bars()).toEqual(both([['the top of the disk', true], ['Next ›', false]])))
    await wrapper.findAll('.myPagerBar')[1].findAll('button')[1].trigger('click')
    await vi.waitFor(() => expect(bars()).toEqual(both([['‹ Previous', false], ['Next ›', false]])))
    // The new page's first bucket joins a frame after the old page goes.
    await vi.waitFor(() => expect(captions()[0]).toMatch(/^\/p\/a · /))
    await wrapper.findAll('.myPagerBar')[0].findAll('button')[1].trigger('click')
    await vi.waitFor(() => expect(bars()).toEqual(both([['‹ Previous', false], ['the end of the disk', true]])))
    await wrapper.findAll('.myPagerBar')[0].findAll('button')[0].trigger('click')
    await vi.waitFor(() => expect(captions()[0]).toMatch(/^\/p\/a · /))
  })
})

// Paging through a drive must hold no more memory back on a page than the
// first time it was shown: whatever a bucket took (cache records, object
// addresses, canvas pixels) goes with the bucket.
describe('paging forward and back', () => {
  // Nine folders of a page decode, an engine-shown picture and a damaged one:
  // three pages of three buckets.
  const folders = Array.from({ length: 9 }, (_, i) => `/q/f${i}`)
  const paging = () => Object.fromEntries(folders.flatMap((folder) => [
    [`${folder}/0.jpg`, { width: 1600, height: 1200 }],
    [`${folder}/1.gif`, { width: 200, height: 150 }],
    [`${folder}/2.jpg`, { width: 640, height: 480, damaged: true }],
  ]))
  const pagerButton = (which) => wrapper.findAll('.myPagerBar')[0].findAll('button')[which === 'previous' ? 0 : 1]
  const filled = (thumbs) => vi.waitFor(() => expect(state.thumbs).toBe(thumbs))
  const firstCaption = () => captions()[0]?.split(' · ')[0]

  // The img tiles seen on any page.
  const images = new Set()
  const seeImages = () => wrapper.findAll('img').forEach((img) => images.add(img.element))

  async function turn(which, whileFilling) {
    await vi.waitFor(() => expect(pagerButton(which).element.disabled).toBe(false))
    seeImages()
    const before = state.thumbs
    const was = firstCaption()
    await pagerButton(which).trigger('click')
    // The page it leaves has three buckets too: the turn is over once the
    // new page shows, not before (a click on the old page's button meanwhile
    // makes the same page again).
    await vi.waitFor(() => expect(firstCaption()).not.toBe(was))
    await pageShown(3)
    if (!whileFilling) await filled(before + 9)
  }

  // What the page holds: cache records and bytes, live object addresses,
  // and whether each is one an img tile on the page shows.
  function held() {
    const shown = new Set(wrapper.findAll('img').map((img) => img.attributes('src')))
    return { totals: cache.cacheTotals(), live: engine.live().length, liveNotShown: engine.live().filter((url) => !shown.has(url)) }
  }

  let cache
  beforeEach(async () => {
    images.clear()
    state.core = pictureCore({ pictures: paging() })
    settings.settingsStore.sheet.buckets = 3
    cache = await import('../../images/cache.js')
  })

  it.each([
    ['each page filled before the next', false],
    ['each page left while it fills', true],
  ])('gives back everything a page took, %s', async (_, whileFilling) => {
    await wrapper.vm.folderOpen('/q/f0')
    await pageShown(3)
    await filled(9)
    const first = held()
    expect(first).toEqual({ totals: { count: 3, blobs: expect.any(Number), pixels: 0 }, live: 3, liveNotShown: [] })

    for (const which of ['next', 'next', 'previous', 'previous']) await turn(which, whileFilling)
    await vi.waitFor(() => expect(firstCaption()).toBe('/q/f0'))
    await vi.waitFor(() => expect(state.core.running.disk_read ?? 0).toBe(0))
    await vi.waitFor(() => expect(state.core.running.thumbnail_render ?? 0).toBe(0))
    await vi.waitFor(() => expect(held()).toEqual(first))

    // Every canvas that left the document gave its pixels back.
    const canvases = [...new Set(engine.contexts.map((context) => context.canvas))]
    const kept = canvases.filter((canvas) => !canvas.isConnected && canvas.width * canvas.height > 0)
    expect(kept.map((canvas) => `${canvas.width}x${canvas.height}`)).toEqual([])
    expect(canvases.filter((canvas) => canvas.isConnected).length).toBe(3)
    // And every picture element that left let go of its picture.
    const left = [...images].filter((img) => !img.isConnected)
    expect(left.length).toBeGreaterThanOrEqual(6)
    expect(left.filter((img) => img.hasAttribute('src')).map((img) => img.getAttribute('src'))).toEqual([])
  })
})
