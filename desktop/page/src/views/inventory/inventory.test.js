import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

// A fake core: each command is recorded and answered by `answers` (a
// function may return a promise the test settles, or throw).
const core = vi.hoisted(() => ({ calls: [], answers: {}, documents: '/home/me/Documents', lines: [], asked: [] }))
vi.mock('../../bridge.js', () => ({
  invoke: async (name, args) => {
    core.calls.push([name, args])
    const answer = core.answers[name]
    return typeof answer === 'function' ? answer(args) : answer ?? null
  },
  knownFolder: async (name, options) => {
    core.asked.push(options === undefined ? [name] : [name, options])
    return name === 'Documents' ? core.documents : '/home/me/Pictures'
  },
}))
vi.mock('../../lib/log.js', () => ({
  logLine: (text) => core.lines.push(text),
  logFailure: (context, failure) => core.lines.push(`${context}: ${failure instanceof Error ? failure.message : failure}`),
}))
vi.mock('../../folders/model.js', () => ({ currentFolder: { value: '' } }))

const {
  chooseFolder, figureRows, inventory, inventoryFollow, inventoryStop, inventoryTake, noDocuments, outputName, rateText, summaryText,
} = await import('./inventory.js')
const { videoExtensions } = await import('../../lib/file_types.js')
const { sizeText } = await import('../../lib/text.js')

const progress = (fields = {}) => ({ folders: 0, files: 0, bytes: 0, size: 0, read: 0, path: '', stopped: false, ...fields })
const named = (name) => core.calls.filter(([n]) => n === name).map(([, args]) => args)
const row = (label) => figureRows().find(([l]) => l === label)?.[1]

// A run whose inventory_take the test ends with `finish(progress)`.
function pendingRun() {
  let finish
  core.answers.inventory_take = () => new Promise((resolve) => { finish = resolve })
  return (answer) => finish(answer)
}

beforeEach(() => {
  vi.useFakeTimers()
  vi.setSystemTime(Date.UTC(2024, 2, 5, 14, 7, 9, 123))
  globalThis.requestAnimationFrame = (done) => setTimeout(() => done(performance.now()), 16)
  Object.assign(core, { calls: [], answers: {}, documents: '/home/me/Documents', lines: [], asked: [] })
  Object.assign(inventory, {
    options: { sha1: false, sha256: false, blake3: false, indent: true, dated: false, sandbox: false },
    folder: '', output: '', running: false, error: '', progress: progress(), elapsed: 0, began: 0,
  })
})
afterEach(() => {
  vi.useRealTimers()
})

describe('the summary', () => {
  it('reads as in the example', () => {
    expect(summaryText({
      folder: 'C:/Users/me/Pictures', sandbox: false, elapsed: 65000,
      progress: progress({ folders: 1234, files: 56789, bytes: 12884901888 }),
    })).toBe('"C:/Users/me/Pictures" in the main process, done in 1m 5s: 1,234 folders, 56,789 files (3,145,236/hr), 12 GB (664 GB/hr)')
  })

it('has no rates for a run of 0 ms, and says where and how it ended',
   () => {expect(summaryText({
            folder: '/data',
            sandbox: true,
            elapsed: 0,
            progress: progress({files: 3, bytes: 10, stopped: true})
          })).toBe('"/data" in the sandbox process, stopped in 0s: 0 folders, 3 files, 10 bytes')})

// The entries' own forms of these names, as the core writes them.
  it.each([
    ['a line feed', '/data/two\nlines', '"/data/two\\nlines"'],
    ['bytes that are not UTF-8', '/data/caf\udce9 \udcff', '"/data/caf\\udce9 \\udcff"'],
    ['quotes, a tab, a control character and UTF-8', '/d/"q"\t\u0001\u00e9\u{1f600}', '"/d/\\"q\\"\\t\\u0001\u00e9\u{1f600}"'],
  ])('writes its folder as the entries write their paths: %s', (_, folder, written) => {
    const summary = summaryText({ folder, sandbox: false, elapsed: 0, progress: progress() })
  expect(summary.startsWith(`${written} in the main process`)).toBe(true)
  expect(`# ${summary}\n`.indexOf('\n')).toBe(summary.length + 2)
  expect(summary.isWellFormed()).toBe(true)
    expect(JSON.parse(written)).toBe(folder)
  })

  it('leaves out a rate that is no safe integer', () => {
    expect(rateText(Number.MAX_SAFE_INTEGER, 1, sizeText)).toBe('')
    expect(rateText(1, 7200000, String)).toBe(' (0/hr)')
  })
})

describe('the output file', () => {
  it.each([
    [false, 'vamu-inventory.txt'],
    [true, 'vamu-inventory-2024mar5.1407.9123.txt'],
  ])('dated %s is %s', (dated, name) => {
    expect(outputName(dated, Date.UTC(2024, 2, 5, 14, 7, 9, 123))).toBe(name)
  })
})

describe('a run', () => {
  it('takes the folder into Documents with the options it began with, then appends its summary', async () => {
    const finish = pendingRun()
    Object.assign(inventory.options, { sha256: true, dated: true })
    const run = inventoryTake('/home/me/Pictures')
    await vi.advanceTimersByTimeAsync(0)
    expect(inventory.running).toBe(true)
    expect(inventory.output).toBe('/home/me/Documents/vamu-inventory-2024mar5.1407.9123.txt')
    expect(named('inventory_take')).toEqual([{
      folder: '/home/me/Pictures',
      output: '/home/me/Documents/vamu-inventory-2024mar5.1407.9123.txt',
      options: { sha1: false, sha256: true, blake3: false, indent: true, video: videoExtensions(), sandbox: false },
    }])
    expect(videoExtensions()).toContain('.mp4')
    expect(core.lines[0]).toBe('inventory: taking /home/me/Pictures into /home/me/Documents/vamu-inventory-2024mar5.1407.9123.txt,'
      + ' {"sha1":false,"sha256":true,"blake3":false,"indent":true,"dated":true,"sandbox":false}')
    // A second run is not begun while one is under way.
    await inventoryTake('/elsewhere')
    expect(named('inventory_take')).toHaveLength(1)

    await vi.advanceTimersByTimeAsync(65000)
    finish(progress({ folders: 1234, files: 56789, bytes: 12884901888 }))
    await run
    const summary =
        '"/home/me/Pictures" in the main process, done in 1m 5s: 1,234 folders, 56,789 files (3,145,236/hr), 12 GB (664 GB/hr)'
    expect(named('disk_append')).toEqual([{ path: '/home/me/Documents/vamu-inventory-2024mar5.1407.9123.txt', text: `# ${summary}\n` }])
    expect(core.lines.at(-1)).toBe(`inventory: ${summary}`)
    expect(inventory.running).toBe(false)
    expect(row('Time')).toBe('1m 5s, done')
    expect(row('Files')).toBe('56,789 (3,145,236/hr)')
    expect(row('Data')).toBe('12 GB (664 GB/hr)')
  })

  it('a stopped run says so in its summary and its time', async () => {
    const finish = pendingRun()
    const run = inventoryTake('/data')
    await vi.advanceTimersByTimeAsync(200)
    inventoryStop()
    await vi.advanceTimersByTimeAsync(0)
    expect(named('inventory_stop')).toEqual([{ output: '/home/me/Documents/vamu-inventory.txt' }])
    finish(progress({ files: 2, bytes: 20, stopped: true }))
    await run
    expect(named('disk_append')[0].text)
        .toMatch(
            /^# "\/data" in the main process, stopped in 0s: 0 folders, 2 files \(36,000\/hr\), 20 bytes \(351 KB\/hr\)\n$/)
    expect(row('Time')).toBe('0s, stopped')
  })

  it.each([
    ['the core refuses it', () => { throw 'inventory: one is already writing /home/me/Documents/vamu-inventory.txt' }, undefined,
      'inventory: one is already writing /home/me/Documents/vamu-inventory.txt'],
    ['the summary cannot be appended', progress({ files: 1 }), () => { throw 'No space left on device (os error 28)' },
      'No space left on device (os error 28)'],
  ])('a failed run shows why and writes no summary: %s', async (_, take, append, error) => {
    core.answers.inventory_take = take
    core.answers.disk_append = append
    await inventoryTake('/data')
    expect(inventory.error).toBe(error)
    expect(inventory.running).toBe(false)
    expect(row('Time')).toBe('0s')
    expect(core.lines.at(-1)).toBe(`inventory: taking: ${error}`)
    expect(core.lines.some((line) => line.startsWith('inventory: "/data"'))).toBe(false)
  })

  // A new home has no Documents: the shell makes it for the output, and
  // leaves a missing Pictures, where the box starts, missing.
  it('has the shell make Documents for its output, and only looks Pictures up', async () => {
    core.answers.dialog_open = ['/home/me/Music']
    core.answers.inventory_take = progress()
    await chooseFolder()
    expect(core.asked).toEqual([['Pictures'], ['Documents', { make: true }]])
    expect(inventory.error).toBe('')
  })

  it('fails without a Documents folder and starts nothing', async () => {
    core.documents = ''
    await inventoryTake('/data')
    expect(inventory.error).toBe(noDocuments)
    expect(named('inventory_take')).toEqual([])
  })

  it('a new run begins from zero, and clears the last one\'s error', async () => {
    core.answers.inventory_take = () => { throw 'inventory: the sandbox process ended without finishing' }
    await inventoryTake('/data')
    const finish = pendingRun()
    const run = inventoryTake('/data')
    expect(inventory.error).toBe('')
    expect(inventory.progress).toEqual(progress())
    await vi.advanceTimersByTimeAsync(0)
    finish(progress())
    await run
  })

  it('chooses a folder from Pictures, and a cancelled box does nothing', async () => {
    core.answers.dialog_open = []
    await chooseFolder()
    expect(named('dialog_open')).toEqual([{ folder: true, either: false, multiple: false, start: '/home/me/Pictures', kind: '', extensions: [] }])
    expect(named('inventory_take')).toEqual([])
    core.answers.dialog_open = ['/home/me/Music', '/home/me/Videos']
    core.answers.inventory_take = progress()
    await chooseFolder()
    expect(named('inventory_take').map(({ folder }) => folder)).toEqual(['/home/me/Music'])
  })
})

describe('the figures', () => {
  it.each([
    ['no rates before a second of a run', true, '', 999, false],
    ['rates from a second on', true, '', 1000, true],
    ['rates after a run that ended well', false, '', 10, true],
    ['no rates after a run that failed early', false, 'failed', 10, false],
    ['no rates after a run of 0 ms', false, '', 0, false],
  ])('%s', (_, running, error, elapsed, rates) => {
    Object.assign(inventory, { running, error, elapsed, began: 1, progress: progress({ files: 3600 }) })
    expect(row('Files')).toBe(rates ? `3,600 (${(Math.floor(3600 * 3600000 / elapsed)).toLocaleString('en-US')}/hr)` : '3,600')
  })

  it('the reading row names the file, and with a digest on how far it is read', async () => {
    const finish = pendingRun()
    const run = inventoryTake('/data')
    await vi.advanceTimersByTimeAsync(0)
    inventory.progress = progress({ path: '/data/a.mkv', size: 3000, read: 1000 })
    expect(row('Reading')).toBe('/data/a.mkv')
    finish(progress())
    await run

    const again = pendingRun()
    inventory.options.blake3 = true
    const digesting = inventoryTake('/data')
    await vi.advanceTimersByTimeAsync(0)
    inventory.progress = progress({ path: '/data/a.mkv', size: 3000, read: 1000 })
    expect(row('Reading')).toBe('/data/a.mkv (33% 1000 bytes/3000 bytes)')
    inventory.progress = progress({ path: '/data/empty', size: 0, read: 0 })
    expect(row('Reading')).toBe('/data/empty (0 bytes/0 bytes)')
    again(progress())
    await digesting
    expect(row('Reading')).toBeUndefined()
  })
})

describe('following a run', () => {
  it('asks once a frame, one request at a time, and keeps the final figures', async () => {
    const finish = pendingRun()
    let answer
    core.answers.inventory_progress = () => new Promise((resolve) => { answer = resolve })
    const stop = inventoryFollow()
    const run = inventoryTake('/data')
    await vi.advanceTimersByTimeAsync(100)
    // The first request is still out: no second one however many frames pass.
    expect(named('inventory_progress')).toEqual([{ output: '/home/me/Documents/vamu-inventory.txt' }])
    answer(progress({ files: 5 }))
    await vi.advanceTimersByTimeAsync(0)
    expect(inventory.progress.files).toBe(5)
    expect(inventory.elapsed).toBe(100)

    core.answers.inventory_progress = progress({ files: 7 })
    await vi.advanceTimersByTimeAsync(160)
    const asked = named('inventory_progress').length
    expect(asked).toBeGreaterThanOrEqual(9)
    expect(asked).toBeLessThanOrEqual(12)
    expect(inventory.progress.files).toBe(7)

    core.answers.inventory_progress = null
    finish(progress({ files: 9 }))
    await run
    await vi.advanceTimersByTimeAsync(100)
    expect(inventory.progress.files).toBe(9)
    stop()
  })

  it('a null answer changes nothing, and a failed request ends the loop', async () => {
    const finish = pendingRun()
    core.answers.inventory_progress = null
    inventoryFollow()
    const run = inventoryTake('/data')
    inventory.progress = progress({ files: 4 })
    await vi.advanceTimersByTimeAsync(100)
    expect(inventory.progress.files).toBe(4)
    core.answers.inventory_progress = () => { throw 'inventory_progress: missing output' }
    await vi.advanceTimersByTimeAsync(100)
    const asked = named('inventory_progress').length
    await vi.advanceTimersByTimeAsync(100)
    expect(named('inventory_progress')).toHaveLength(asked)
    expect(core.lines).toContain('inventory panel: reading how it is going: inventory_progress: missing output')
    finish(progress())
    await run
  })

  it('asks nothing while no run goes on, and stops when told', async () => {
    const stop = inventoryFollow()
    await vi.advanceTimersByTimeAsync(100)
    expect(named('inventory_progress')).toEqual([])
    stop()
    const finish = pendingRun()
    const run = inventoryTake('/data')
    await vi.advanceTimersByTimeAsync(100)
    expect(named('inventory_progress')).toEqual([])
    finish(progress())
    await run
  })
})
