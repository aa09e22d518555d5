import { describe, expect, it } from 'vitest'
import { memoryRows } from './memory_rows.js'
import { memoryHint, overviewHint } from './memory_hints.js'

const KB = 1024
const sheet = { buckets: 3, thumbnails: 40, bytes: 100 * KB * KB, beam: 'Small', fit: 'AreaFit', read: { count: 12, milliseconds: 999 } }

const report = {
  installed: 16 * KB ** 3,
  total: 15 * KB ** 3,
  used: 8 * KB ** 3,
  available: 7 * KB ** 3,
  details: [{ name: 'Committed', bytes: 9 * KB ** 3 }, { name: 'Commit limit', bytes: 20 * KB ** 3 }, { name: 'Cached', bytes: 3 * KB ** 3 }],
  processes: [
    { kind: 'host', pid: 100, bytes: 50 * KB * KB },
    { kind: 'renderer', pid: 101, bytes: 300 * KB * KB },
    { kind: 'utility', pid: 102, bytes: 20 * KB * KB },
    { kind: 'gpu', pid: 103, bytes: 30 * KB * KB },
  ],
}

const cells = (rows) => rows.map((row) => row.cells)

describe('memoryRows', () => {
  it('lays out the whole table from a report', () => {
    const rows = memoryRows(report, sheet)
    expect(cells(rows)).toEqual([
      ['System', 'This computer has', '16 GB', ''],
      ['', 'In use', '8192 MB', '50% of the 16 GB this computer has'],
      ['', 'Available', '7168 MB', ''],
      ['', 'Committed', '9216 MB', ''],
      ['', 'Commit limit', '20 GB', ''],
      ['', 'Cached', '3072 MB', ''],
      ['Vamu', 'All of it', '400 MB', '5% of the 8192 MB in use'],
      ['', 'Core process', '50 MB', 'pid 100'],
      ['', 'Web renderer', '300 MB', 'pid 101'],
      ['', 'Utility process', '20 MB', 'pid 102'],
      ['', 'GPU process', '30 MB', 'pid 103'],
      ['Thumbnails', 'All of them', '100 MB', '25% of the 400 MB Vamu takes'],
      ['', '3 buckets, 40 thumbnails, Small, Area'],
      ['Pager', '12 folders read', '999 ms', 'for this page and its look-ahead'],
    ])
    expect(rows.map((row) => row.hint)).toEqual(['installed', 'used', 'available', 'Committed', 'Commit limit', 'Cached',
      'vamu', 'host', 'renderer', 'utility', 'gpu', 'thumbnails', 'counts', 'read'])
    expect(rows.filter((row) => row.apart).map((row) => row.hint)).toEqual(['vamu', 'thumbnails', 'read'])
    expect(rows.find((row) => row.hint === 'counts').span).toBe(true)
    // a refresh keeps each row's identity: details by name, processes by pid
    expect(new Set(rows.map((row) => row.id)).size).toBe(rows.length)
    expect(rows[8].id).toBe('pid 101')
  })

  it.each([
    ['installed 0 leaves the in-use share empty', { installed: 0 }, 'used', ''],
    ['used 0 leaves the product share empty', { used: 0 }, 'vamu', ''],
    ['a process sum of 0 leaves the thumbnails share empty',
      { processes: [{ kind: 'host', pid: 1, bytes: 0 }] }, 'thumbnails', ''],
    ['the host row alone makes the product row', { processes: [{ kind: 'host', pid: 7, bytes: 2048 }] }, 'vamu',
      '0% of the 8192 MB in use'],
  ])('%s', (_, change, hint, share) => {
    const row = memoryRows({ ...report, ...change }, sheet).find((each) => each.hint === hint)
    expect(row.cells[3]).toBe(share)
  })

  it('a product row over the host alone equals it', () => {
    const rows = memoryRows({ ...report, processes: [{ kind: 'host', pid: 7, bytes: 2048 }] }, sheet)
    expect(rows.find((row) => row.hint === 'vamu').cells[2]).toBe('2048 bytes')
    expect(rows.find((row) => row.hint === 'host').cells[2]).toBe('2048 bytes')
  })

  it.each([
    ['AreaFit', 'Area'],
    ['Fitting', 'Fitting'],
    ['Fit', ''],
  ])('the fit %s shows as %s', (fit, shown) => {
    const counts = memoryRows(report, { ...sheet, fit }).find((row) => row.hint === 'counts')
    expect(counts.cells[1]).toBe(`3 buckets, 40 thumbnails, Small, ${shown}`)
  })

  it('shows a kind it does not know as itself, with the overview hint', () => {
    const rows = memoryRows({ ...report, processes: [...report.processes, { kind: 'other', pid: 9, bytes: 0 }] }, sheet)
    const other = rows.find((row) => row.id === 'pid 9')
    expect(other.cells[1]).toBe('other')
    expect(memoryHint(other.hint)).toBe(overviewHint)
  })

  it('reads 1000 ms as a second', () => {
    const read = memoryRows(report, { ...sheet, read: { count: 1, milliseconds: 1000 } }).at(-1)
    expect(read.cells.slice(1, 3)).toEqual(['1 folders read', '1.0 s'])
  })
})

describe('memoryHint', () => {
  it('gives every kind and figure the report has here a hint of its own', () => {
    for (const key of ['installed', 'used', 'available', 'Committed', 'Commit limit', 'Cached', 'vamu', 'host',
      'renderer', 'utility', 'gpu', 'thumbnails', 'counts', 'read']) {
      expect(memoryHint(key, 'linux'), key).not.toBe(overviewHint)
    }
  })

  // Every key the table can carry, with what its Linux hint must name: the
  // /proc/meminfo field or the WebKitGTK process the figure comes from.
  it.each([
    ['installed', /\/sys\/devices\/system\/memory.*MemTotal in \/proc\/meminfo/],
    ['used', /free counts its used column: MemTotal less MemAvailable, both from \/proc\/meminfo/],
    ['available', /MemAvailable in \/proc\/meminfo.*free shows as available/],
    ['Committed', /in swap: Committed_AS in \/proc\/meminfo/],
    ['Commit limit', /swap plus half of the physical memory.*CommitLimit in \/proc\/meminfo/],
    ['Cached', /Cached in \/proc\/meminfo, the larger part of free's buff\/cache column/],
    ['utility', /WebKitNetworkProcess/],
    ['renderer', /WebKitGTK's web process/],
    ['gpu', /WebKitGTK's GPU process/],
    ['host', /private memory/],
    ['sandbox helper', /WebKitGTK/],
    ['plugin', /WebKitGTK/],
    ['plugin broker', /WebKitGTK/],
    ['browser', /browser process/],
    ['web content', /web renderer/],
    ['App Memory', /Mac/],
    ['Wired Memory', /Mac/],
    ['Compressed', /Mac/],
    ['Cached Files', /Mac/],
    ['Swap Used', /Mac/],
    ['vamu', /added up/],
    ['thumbnails', /canvas/],
    ['counts', /^How many buckets/],
    ['read', /^What the pager asked/],
    ['overview', /^What this computer has/],
  ])('speaks of Linux alone for %s on linux', (key, names) => {
    const hint = memoryHint(key, 'linux')
    expect(hint).toMatch(names)
    expect(hint).not.toMatch(/Task Manager|page file|WebView2|Activity Monitor|Windows/)
  })

  it('keeps the other systems\' words on Windows and the Mac', () => {
    for (const platform of ['windows', 'mac']) {
      expect(memoryHint('Cached', platform)).toBe("Files the system keeps in memory because they were read recently, handed to any application that asks. Task Manager's Cached.")
      expect(memoryHint('utility', platform)).toMatch(/^A WebView2 utility process/)
      expect(memoryHint('used', platform)).toMatch(/Activity Monitor's Memory Used and Task Manager's In use/)
    }
  })

  it('tells the GPU process of each platform apart', () => {
    expect(memoryHint('gpu', 'windows')).toMatch(/^WebView2's GPU process/)
    expect(memoryHint('gpu', 'linux')).not.toMatch(/WebView2/)
  })
})
