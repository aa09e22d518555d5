import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { aboutRows, libmpvVersion } from './about_rows.js'
import { cardControl, hideDelay, showDelay } from './card_control.js'
import { cardPlacement } from './card_place.js'
import { fileTypeGroups } from './file_type_groups.js'
import { listText } from './list_text.js'
import { openedTypes } from '../../lib/file_types.js'

describe('listText', () => {
  it.each([
    [[], ''],
    [['.jpg'], '.jpg'],
    [['.jpg', '.png'], '.jpg and .png'],
    [['.gif', '.jpg', '.png'], '.gif, .jpg, and .png'],
    [['a', 'b', 'c', 'd'], 'a, b, c, and d'],
  ])('%j', (items, text) => {
    expect(listText(items)).toBe(text)
  })
})

describe('fileTypeGroups', () => {
  it('holds every opened type in one group without a heading before the first look', () => {
    const groups = fileTypeGroups({ platform: 'linux', looked: false, openerName: () => 'never asked' })
    expect(groups[0].heading).toBeNull()
    expect(groups[0].extensions).toEqual([...openedTypes('linux')].sort())
    expect(groups[0].extensions.slice(0, 3)).toEqual(['.3g2', '.3gp', '.aac'])
    const soon = groups[1]
    expect(groups).toHaveLength(2)
    expect(soon.heading.text).toBe('Additional formats coming soon to Vamu')
    expect(soon.extensions).toContain('.tif')
    expect(soon.extensions).toContain('.srt')
    expect(soon.extensions).toHaveLength(96 - 62)
  })

  it('ranks this program, then other programs by size and name, then nothing', () => {
    const openers = { '.jpg': 'Photos', '.png': 'Photos', '.bmp': 'paint.exe', '.gif': 'Zed', '.mp3': 'Vamu', '.wav': 'Alpha' }
    const groups = fileTypeGroups({ platform: 'windows', looked: true, openerName: (type) => openers[type] ?? '' })
    expect(groups.map((group) => [group.heading.text, group.heading.program, group.extensions.length])).toEqual([
      ['Opens with Vamu', undefined, 1],
      ['Currently opens with ', 'Photos', 2],
      ['Currently opens with ', 'Alpha', 1],
      ['Currently opens with ', 'paint.exe', 1],
      ['Currently opens with ', 'Zed', 1],
      ['Currently opens with nothing', undefined, 59],
      ['Additional formats coming soon to Vamu', undefined, 31],
    ])
    expect(groups[1].extensions).toEqual(['.jpg', '.png'])
  })

  it('keeps the group of this program when it opens nothing', () => {
    const groups = fileTypeGroups({ platform: 'windows', looked: true, openerName: () => '' })
    expect(groups[0]).toMatchObject({ heading: { text: 'Opens with Vamu' }, extensions: [] })
    expect(groups[1].extensions).toHaveLength(65)
  })
})

describe('cardPlacement', () => {
  const rect = (left, top, width, height) => ({ left, top, width, height, right: left + width, bottom: top + height })
  const parent = rect(100, 50, 600, 2000)
  const card = rect(0, 0, 200, 100)
  it.each([
    ['below the chip, under its left edge', rect(150, 200, 40, 20), 1000, { left: 50, top: 174 }],
    ['kept inside the parent on the right', rect(650, 200, 40, 20), 1000, { left: 400, top: 174 }],
    ['kept inside the parent on the left', rect(90, 200, 40, 20), 1000, { left: 0, top: 174 }],
    // 220 + 4 + 100 = 324, exactly 8 short of a 332 window: still below
    ['below while 8 pixels stay', rect(150, 200, 40, 20), 332, { left: 50, top: 174 }],
    ['above when it would come closer to the bottom', rect(150, 200, 40, 20), 331, { left: 50, top: 46 }],
  ])('%s', (_, anchor, windowHeight, place) => {
    expect(cardPlacement({ anchor, parent, card, windowHeight })).toEqual(place)
  })
})

describe('cardControl', () => {
  let card, control
  beforeEach(() => {
    vi.useFakeTimers()
    card = { shown: null }
    control = cardControl(card)
  })
  afterEach(() => vi.useRealTimers())

  it('shows after a moment, swaps at once along the chips, and hides after leaving', () => {
    control.enterChip('.jpg', 'a')
    vi.advanceTimersByTime(showDelay - 1)
    expect(card.shown).toBeNull()
    vi.advanceTimersByTime(1)
    expect(card.shown).toEqual({ extension: '.jpg', anchor: 'a', pinned: false })

    control.leaveChip()
    control.enterChip('.png', 'b')
    expect(card.shown.extension).toBe('.png')
    vi.advanceTimersByTime(1000)
    expect(card.shown.extension).toBe('.png')

    control.leaveChip()
    vi.advanceTimersByTime(hideDelay - 1)
    control.enterCard()
    vi.advanceTimersByTime(1000)
    expect(card.shown.extension).toBe('.png')
    control.leaveCard()
    vi.advanceTimersByTime(hideDelay)
    expect(card.shown).toBeNull()
  })

  it('shows nothing when the pointer only passes over a chip', () => {
    control.enterChip('.jpg', 'a')
    vi.advanceTimersByTime(showDelay - 10)
    control.leaveChip()
    vi.advanceTimersByTime(1000)
    expect(card.shown).toBeNull()
  })

  it('pins on a click until the same chip is clicked again', () => {
    control.clickChip('.jpg', 'a')
    expect(card.shown).toEqual({ extension: '.jpg', anchor: 'a', pinned: true })
    control.leaveChip()
    control.enterChip('.png', 'b')
    control.leaveCard()
    vi.advanceTimersByTime(1000)
    expect(card.shown.extension).toBe('.jpg')
    control.clickChip('.png', 'b')
    expect(card.shown).toEqual({ extension: '.png', anchor: 'b', pinned: true })
    control.clickChip('.png', 'b')
    expect(card.shown).toBeNull()
  })

  it('pins a card that is clicked, and leaves no timer behind when disposed', () => {
    control.enterChip('.jpg', 'a')
    vi.advanceTimersByTime(showDelay)
    control.clickCard()
    expect(card.shown.pinned).toBe(true)
    control.close()
    control.enterChip('.png', 'b')
    control.dispose()
    vi.advanceTimersByTime(1000)
    expect(card.shown).toBeNull()
  })
})

describe('aboutRows', () => {
  const names = (rows) => rows.map((row) => `${row.name} ${row.version}`)
  it('shows the rows still asked only once answered', () => {
    const rows = aboutRows({ platform: 'linux' })
    expect(rows.map((row) => row.name)).toEqual(['Vamu', 'Vue'])
    expect(rows[0].version).toBe('0.1.0')
  })

  it('names every answer, with the library version without its name', () => {
    const rows = aboutRows({
      platform: 'linux',
      shell: { value: { name: 'vamu-shell', version: '0.1.0' } },
      engine: { value: '2.50.6' },
      media: { value: { mpv: 'mpv 0.35.1', api: '2.1', ffmpeg: '5.1.6-0+deb12u1' } },
    })
    expect(names(rows)).toEqual(['Vamu 0.1.0', 'vamu-shell 0.1.0', 'WebKitGTK 2.50.6', expect.stringMatching(/^Vue 3\./),
      'libmpv 0.35.1', 'FFmpeg 5.1.6-0+deb12u1'])
  })

  it('gives a failed question its error as the version, and the media library one row', () => {
    const rows = aboutRows({
      platform: 'windows',
      shell: { error: 'shell: no such operation' },
      engine: { error: new Error('window: gone') },
      media: { error: 'mpv_initialize: error running command' },
    })
    expect(names(rows).filter((row) => !row.startsWith('Vue'))).toEqual(['Vamu 0.1.0', 'Web-view shell shell: no such operation',
      'WebView2 window: gone', 'libmpv mpv_initialize: error running command'])
  })

  it.each([['mpv 0.35.1', '0.35.1'], ['mpv  v0.38.0-dirty', 'v0.38.0-dirty'], ['0.35.1', '0.35.1']])('%s', (text, shown) => {
    expect(libmpvVersion(text)).toBe(shown)
  })
})
