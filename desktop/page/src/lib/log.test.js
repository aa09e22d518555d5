import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

// The core's side of the log: the path it accepted and the text handed down.
const core = vi.hoisted(() => ({
  calls: [],
  startFailure: undefined,
  appendFailure: undefined,
  startAnswer: undefined,
  appended: [],
  appendedAt: [],
  listeners: [],
}))

vi.mock('../bridge.js', () => ({
  homeFolder: async () => '/home/ada',
  windowLabel: () => 'window-3',
  listen: (event, handler) => {
    core.listeners.push([event, handler])
    return () => {}
  },
  invoke: async (name, args) => {
    core.calls.push([name, args])
    if (name === 'log_start') {
      if (core.startFailure) throw core.startFailure
      if (core.startAnswer) await core.startAnswer
    }
    if (name === 'log_append') {
      if (core.appendFailure) throw core.appendFailure
      core.appended.push(args.text)
      core.appendedAt.push({ at: Date.now(), text: args.text })
    }
    return null
  },
}))

const started = Date.UTC(2024, 2, 5, 14, 7, 9, 123)
let log

beforeEach(async () => {
  Object.assign(core, { calls: [], startFailure: undefined, appendFailure: undefined, startAnswer: undefined, appended: [], appendedAt: [], listeners: [] })
  vi.useFakeTimers({ now: started })
  vi.resetModules()
  log = await import('./log.js')
})

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const appended = () => core.appended.join('')
const appendCount = () => core.calls.filter(([name]) => name === 'log_append').length
// The core asks for the pending lines, as it does before a close from
// outside the page.
const coreAsks = async () => {
  for (const [event, handler] of core.listeners) if (event === 'log:hand-down') handler({})
  await vi.advanceTimersByTimeAsync(0)
}

const header = [
  '# vamu log, window-3, diamond-5x5, run began 2024-03-05T14-07-09-123Z utc',
  '# flip.back 5, flip.forward 5',
  '# every line the page and the core chose to keep, roughly in the order they happened, each beginning with the window that recorded it or with core---- for the core, then the utc time; every other time is in milliseconds',
  '# a load row: disk is the read, render the decode. A flip row: store is the wait on the cache, zero for an image it already had, and paint is the swap reaching the screen',
  '# a thumb row is one thumbnail the sheet made: hit is its path, native, page or img, or refused with the reason in the note; render is the milliseconds to make it; bytes its canvas; natural its pixels',
  '# a bucket row is one bucket filled: index is how many images, render the milliseconds, bytes the canvases, and the note the count by path',
  '',
  'what  seq   index  dir  hit      store   paint   flip    frames  disk    render  bytes       natural      path',
]

const startRecording = () => log.logStart({ label: 'diamond-5x5', record: true, notes: ['flip.back 5, flip.forward 5'] })

describe('starting', () => {
  it('asks the core for nothing when the log is off, and keeps nothing', async () => {
    log.logStart({ label: 'video', record: false })
    log.logLine('unseen')
    await vi.advanceTimersByTimeAsync(5000)
    expect(core.calls).toEqual([])
  })

  // The core asks before every close from outside the page, log or none,
  // and waits for one append; what the page's last steps hand down goes
  // before that answer.
  it('answers the core with the log off too, once the last steps before the close have run', async () => {
    const { beforeClosing } = await import('./closing.js')
    beforeClosing(() => core.calls.push(['desktop_exit_hold', {}]))
    log.logStart({ label: 'video', record: false })
    log.logLine('unseen')
    await coreAsks()
    expect(core.calls).toEqual([['desktop_exit_hold', {}], ['log_append', { text: '' }]])
    expect(core.listeners).toHaveLength(1)
  })

  it('names the file by the start time under the log folder', async () => {
    startRecording()
    await vi.advanceTimersByTimeAsync(0)
    expect(core.calls[0]).toEqual(['log_start', { path: '/home/ada/vamu-temp/vamu-log-2024-03-05T14-07-09-123Z.txt' }])
  })

  it('puts the header before lines recorded while the core was still answering', async () => {
    let answer
    core.startAnswer = new Promise((resolve) => { answer = resolve })
    startRecording()
    log.logLine('early')
    await vi.advanceTimersByTimeAsync(3000)
    expect(appendCount()).toBe(0)
    answer()
    await vi.advanceTimersByTimeAsync(1500)
    expect(appended()).toBe([...header, 'window-3 14:07:09.123 early', ''].join('\n'))
  })

  it('goes quiet when the core refuses the path, telling only the console', async () => {
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {})
    core.startFailure = 'no log for you'
    startRecording()
    await vi.advanceTimersByTimeAsync(0)
    log.logLine('lost')
    await vi.advanceTimersByTimeAsync(5000)
    expect(appendCount()).toBe(0)
    expect(console).toHaveBeenCalledWith('log, starting:', 'no log for you')
  })
})

describe('handing down', () => {
  // A page that records all the time (a sheet filling bucket after bucket)
  // once handed nothing down until it paused, so a web process that ended
  // then took every row of the session with it.
  it('hands every line down within a second of its recording while lines keep coming, a batch a second', async () => {
    startRecording()
    await vi.advanceTimersByTimeAsync(1000)
    expect(appendCount()).toBe(1) // the header
    const recorded = []
    for (let i = 0; i < 12; i += 1) {
      log.logLine(`line ${i}`)
      recorded.push(Date.now())
      await vi.advanceTimersByTimeAsync(300)
    }
    await vi.advanceTimersByTimeAsync(1000)
    const appends = core.appendedAt.slice(1)
    expect(appends.length).toBeGreaterThanOrEqual(3)
    for (let i = 1; i < appends.length; i += 1) expect(appends[i].at - appends[i - 1].at).toBeGreaterThanOrEqual(1000)
    recorded.forEach((at, i) => {
      const batch = appends.find((append) => append.text.includes(` line ${i}\n`))
      expect(batch, `line ${i}`).toBeDefined()
      expect(batch.at - at, `line ${i}`).toBeLessThanOrEqual(1000)
    })
    expect(appended().match(/ line \d+\n/g)).toHaveLength(12) // each once, in order
    expect(appended().indexOf(' line 11\n')).toBeGreaterThan(appended().indexOf(' line 10\n'))
  })

  it('hands the pending lines down at once when asked, before the window closes', async () => {
    startRecording()
    await vi.advanceTimersByTimeAsync(1500)
    log.logLine('last words')
    await log.logHandDownNow()
    expect(appendCount()).toBe(2)
    expect(core.calls.at(-1)[1].text).toBe('window-3 14:07:10.623 last words\n')
    await vi.advanceTimersByTimeAsync(5000)
    expect(appendCount()).toBe(2) // the timer was spent with it
    await log.logHandDownNow()
    expect(appendCount()).toBe(2) // nothing pending, nothing asked
  })

  it('answers each ask of the core with one append: the pending lines, or nothing when none are pending', async () => {
    startRecording()
    await vi.advanceTimersByTimeAsync(1500)
    log.logLine('last words')
    await vi.advanceTimersByTimeAsync(200)
    await coreAsks()
    expect(appendCount()).toBe(2)
    expect(core.calls.at(-1)[1].text).toBe('window-3 14:07:10.623 last words\n')
    await coreAsks()
    expect(appendCount()).toBe(3)
    expect(core.calls.at(-1)[1].text).toBe('')
    await vi.advanceTimersByTimeAsync(5000)
    expect(appendCount()).toBe(3) // the timer was spent with the first answer
  })

  it('keeps the lines that wait for the header when the core asks before it accepted the path', async () => {
    startRecording()
    await vi.advanceTimersByTimeAsync(1500)
    let answer
    core.startAnswer = new Promise((resolve) => { answer = resolve })
    startRecording()
    log.logLine('early')
    await coreAsks()
    expect(core.calls.filter(([name]) => name === 'log_append').at(-1)).toEqual(['log_append', { text: '' }])
    answer()
    await vi.advanceTimersByTimeAsync(1500)
    const second = [header[0].replace('09-123Z', '10-623Z'), ...header.slice(1)]
    expect(core.calls.at(-1)[1].text).toBe([...second, 'window-3 14:07:10.623 early', ''].join('\n'))
    expect(core.listeners).toHaveLength(1) // one listener for the page, whichever log it keeps
  })

  it('loses only the batch the core refused', async () => {
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {})
    startRecording()
    await vi.advanceTimersByTimeAsync(1500)
    core.appendFailure = 'full'
    log.logLine('dropped')
    await vi.advanceTimersByTimeAsync(1500)
    expect(console).toHaveBeenCalledWith('log, handing down:', 'full')
    core.appendFailure = undefined
    log.logLine('kept')
    await vi.advanceTimersByTimeAsync(1500)
    expect(core.calls.at(-1)[1].text).toMatch(/ kept\n$/)
    expect(appended()).not.toContain('dropped')
  })

  it('stops at 5000 lines with one cap line, not counting the header', async () => {
    startRecording()
    await vi.advanceTimersByTimeAsync(1500)
    for (let i = 1; i <= 5002; i += 1) log.logLine(`n${i}`)
    await vi.advanceTimersByTimeAsync(1500)
    const lines = appended().split('\n')
    expect(lines.slice(header.length, -1)).toHaveLength(5001)
    expect(lines.at(-3)).toMatch(/ n5000$/)
    expect(lines.at(-2)).toBe('# stopped at 5000 lines, so this run continued past the end of this file')
    log.logLine('more')
    await vi.advanceTimersByTimeAsync(1500)
    expect(appendCount()).toBe(2)
  })

  it('starts over with a new header on a second start', async () => {
    startRecording()
    await vi.advanceTimersByTimeAsync(1500)
    startRecording()
    log.logLine('again')
    await vi.advanceTimersByTimeAsync(1500)
    expect(core.calls.filter(([name]) => name === 'log_start')).toHaveLength(2)
    expect(appended().split('# vamu log, window-3, diamond-5x5, run began').length).toBe(3)
  })
})

describe('one line an entry', () => {
  // A file's name with a line break once wrote a line of the log that read
  // as the core's own.
  it('keeps a plain line, a row and a header note on one line each, whatever their names hold', async () => {
    log.logStart({ label: 'diamond-5x5', record: true, notes: ['flip.back 5\n# forged'] })
    log.logLine('table: dropped /p/a\ncore---- 14:07:09.200 window: the web view of window-1 ended.jpg')
    log.logThumb({ hit: 'page', path: '/p/b\u2028c\u0085d\\e.jpg', note: '\u001b[2K' })
    await vi.advanceTimersByTimeAsync(1500)
    const lines = appended().split('\n')
    expect(lines[1]).toBe('# flip.back 5\\n# forged')
    expect(lines.slice(header.length, -1)).toEqual([
      'window-3 14:07:09.123 table: dropped /p/a\\ncore---- 14:07:09.200 window: the web view of window-1 ended.jpg',
      'window-3 14:07:09.123 thumb -     -      -    page     -       -       -       -       -       -       -           -            /p/b\\u2028c\\u0085d\\\\e.jpg  \\u001b[2K',
    ])
    expect(lines.filter((line) => line.startsWith('core----'))).toEqual([])
  })
})

describe('rows', () => {
  it.each([
    [{ what: 'thumb' }, 'thumb -     -      -    -        -       -       -       -       -       -       -           -'],
    [{ what: 'bucket', index: 0, render: 12, bytes: 345600, note: '200 by path' },
      'bucket -     0      -    -        -       -       -       -       -       12      345600      -              200 by path'],
    [{ what: 'thumb', hit: 'refused', render: 0, path: '/p/a.tga', note: 'no engine' },
      'thumb -     -      -    refused  -       -       -       -       -       0       -           -            /p/a.tga  no engine'],
    [{ what: 'flip', sequence: 12, index: 3, direction: 1, hit: true, store: 0, paint: 16.5, flip: 40, frames: 2, path: '/p/b.jpg', note: '' },
      'flip  12    3      1    true     0       16.5    40      2       -       -       -           -            /p/b.jpg'],
    [{ what: 'load', natural: 'a-very-long-natural-size', path: 'x' },
      'load  -     -      -    -        -       -       -       -       -       -       -           a-very-long-natural-size x'],
  ])('lays out %j', (fields, text) => {
    expect(log.rowText(fields)).toBe(text)
  })

  it.each([
    ['a path with a line feed', { what: 'thumb', hit: 'native', path: '/p/two\nlines.jpg' },
      'thumb -     -      -    native   -       -       -       -       -       -       -           -            /p/two\\nlines.jpg'],
    ['a path with a carriage return and a line feed', { what: 'load', path: '/p/a\r\nb.jpg', note: 'bytes only' },
      'load  -     -      -    -        -       -       -       -       -       -       -           -            /p/a\\r\\nb.jpg  bytes only'],
    ['a note over lines, a failure\'s text', { what: 'load', path: '/p/c.jpg', note: 'Error: bad\n    at decode (page.js:1:2)\r' },
      'load  -     -      -    -        -       -       -       -       -       -       -           -            /p/c.jpg  Error: bad\\n    at decode (page.js:1:2)\\r'],
    ['a cell with a line break, padded as it is written', { what: 'thumb', hit: 'a\nb', path: 'x' },
      'thumb -     -      -    a\\nb     -       -       -       -       -       -       -           -            x'],
  ])('keeps %s on one line', (_, fields, text) => {
    expect(log.rowText(fields)).toBe(text)
    expect(log.rowText(fields)).not.toMatch(/[\n\r]/)
  })

  it('records each kind of row through the log', async () => {
    startRecording()
    await vi.advanceTimersByTimeAsync(1500)
    log.logThumb({ hit: 'native', render: 3, bytes: 57600, natural: '4000x3000', path: '/p/a.jpg' })
    log.logFlip({ sequence: 1, index: 0, direction: 1, hit: false, store: 5, paint: 17, flip: 22, frames: 1, path: '/p/a.jpg' })
    log.logBucket({ index: 200, render: 90, bytes: 11520000, note: '/p: 200' })
    log.logLoad({ path: '/p/a.jpg', requested: 100, loaded: 130.4, rendered: 160.6, blobBytes: 2048, natural: { x: 4000, y: 3000 } }, 'decoded later')
    log.logLoad({ path: '/p/b.jpg', requested: 100, error: new Error('bad picture') }, 'bytes only')
    log.logLoad({ path: '/p/c.jpg', requested: 100, loaded: 120, error: 'gone' }, 'released while loading')
    log.logLoad({ path: '/p/d.jpg', requested: 100, loaded: 140, rendered: 0, blobBytes: 10 }, 'bytes only')
    await vi.advanceTimersByTimeAsync(1500)
    const rows = appended().split('\n').slice(header.length, -1).map((line) => line.slice('window-3 14:07:10.623 '.length))
    expect(rows).toEqual([
      'thumb -     -      -    native   -       -       -       -       -       3       57600       4000x3000    /p/a.jpg',
      'flip  1     0      1    false    5       17      22      1       -       -       -           -            /p/a.jpg',
      'bucket -     200    -    -        -       -       -       -       -       90      11520000    -              /p: 200',
      'load  -     -      -    -        -       -       -       -       30      30      2048        4000x3000    /p/a.jpg  decoded later',
      'load  -     -      -    -        -       -       -       -       0       0       -           -            /p/b.jpg  bad picture',
      'load  -     -      -    -        -       -       -       -       20      0       -           -            /p/c.jpg  released while loading',
      'load  -     -      -    -        -       -       -       -       40      0       10          -            /p/d.jpg  bytes only',
    ])
  })
})

describe('failures', () => {
  it('writes a failure without a stack as its text', () => {
    expect(log.failureText('pager: looking ahead', 'No such file or directory (os error 2)'))
      .toBe('pager: looking ahead: No such file or directory (os error 2)')
    expect(log.failureText('x', { stack: '' })).toBe('x: [object Object]')
  })

  it('writes a failure with a stack over several lines, message first', () => {
    const error = new Error('bad')
    const text = log.failureText('table: changing what it shows', error)
    expect(text.startsWith('table: changing what it shows: Error: bad\n')).toBe(true)
    expect(text.split('\n').length).toBeGreaterThan(2)
  })

  it('puts the message before a stack that lacks it, as some engines write them', () => {
    const error = { stack: 'show@page.js:10:5\nstart@page.js:3:1', toString: () => 'TypeError: x is null' }
    expect(log.failureText('table', error)).toBe('table: TypeError: x is null\nshow@page.js:10:5\nstart@page.js:3:1')
  })

  it('records a failure with its stack as one line of the file', async () => {
    startRecording()
    await vi.advanceTimersByTimeAsync(1500)
    log.logFailure('audio', new Error('no device'))
    await vi.advanceTimersByTimeAsync(1500)
    const text = core.calls.at(-1)[1].text
    expect(text.startsWith('window-3 14:07:10.623 audio: Error: no device\\n')).toBe(true)
    expect(text.split('\n')).toHaveLength(2)
  })
})
