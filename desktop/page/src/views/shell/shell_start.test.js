// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeWindow, inOrder } from './testdata/fake_window.js'
import { fakeViews, partHost, settle } from './testdata/part_host.js'

const record = vi.hoisted(() => ({ lines: [], starts: [] }))
vi.mock('../../lib/log.js', async (importOriginal) => {
  const real = await importOriginal()
  return {
    ...real,
    logStart: (options) => record.starts.push(options),
    logLine: (text) => record.lines.push(text),
    logFailure: (context, failure) => record.lines.push(real.failureText(context, failure)),
  }
})
vi.mock('../../associations/associate.js', () => ({ associationsStart: async () => '' }))

const { shellStartPart } = await import('./shell_start.js')

let order
let fake
let views
let shell

const place = { folder: '/p/a', image: '/p/a/7.jpg', page: { folder: '/p/b', index: 4 } }

// The other parts stood in for; the start only orders them.
function makeShell(opened = []) {
  views = fakeViews(order, { Sheet: ['returnTo'], Audio: ['onDrop'] })
  shell = partHost(shellStartPart, {
    order,
    opened,
    views,
    standIns: Object.fromEntries(['follow', 'placeAtStart', 'menuChoice', 'startShown', 'openPath', 'listenToEvents']
      .map((name) => [name, () => undefined])),
  })
  return shell
}

beforeEach(() => {
  order = []
  record.lines = []
  record.starts = []
  fake = fakeWindow(order)
  window.vamu = fake.vamu
})

afterEach(() => {
  shell.stopLaunchReport()
  for (const stop of shell.stops.splice(0)) stop()
  vi.useRealTimers()
})

describe('the first view', () => {
  it.each([
    ['nothing opened shows the sheet', [], 'Sheet', 'Diamond', undefined],
    ['a picture shows in the preview', ['/p/a.jpg', '/p/b.jpg'], 'Table', 'Preview', '/p/a.jpg'],
    ['a song plays in the player', ['/m/a.mp3', '/p/a.jpg'], 'Audio', 'Diamond', undefined],
  ])('%s', async (_, opened, view, table, placed) => {
    await makeShell(opened).start()
    expect(shell.state).toMatchObject({ view, table })
    expect(shell.placeAtStart).toHaveBeenCalledWith(placed)
    expect(record.starts[0].label).toBe(`${table.toLowerCase()}-5x5`)
  })

  it('hands the song to the player once the view on screen has started', async () => {
    await makeShell(['/m/a.mp3']).start()
    await settle()
    expect(inOrder(order, ['startShown', 'Audio.onDrop'])).toBe(true)
    expect(views.Audio.onDrop).toHaveBeenCalledWith('/m/a.mp3')
  })
})

describe('a menu choice made before the page started', () => {
  it.each([
    ['menu-about', ['menuChoice', 'window.show']],
    ['menu-help', ['window.show', 'menuChoice']],
  ])('%s is acted on in its turn with the window showing', async (waiting, turn) => {
    fake.answers.menu_waiting = waiting
    await makeShell().start()
    expect(inOrder(order, turn)).toBe(true)
    expect(shell.menuChoice).toHaveBeenCalledWith(waiting)
  })

  it('Open takes the file the window was opened with to the sheet, after the sheet started', async () => {
    fake.answers.menu_waiting = 'menu-open'
    fake.answers['page.kept_place'] = place
    await makeShell(['/p/a.jpg']).start()
    await settle()
    expect(shell.state.view).toBe('Sheet')
    expect(shell.placeAtStart).toHaveBeenCalledWith(undefined)
    expect(shell.menuChoice).not.toHaveBeenCalled()
    expect(views.Sheet.returnTo).not.toHaveBeenCalled()
    expect(inOrder(order, ['startShown', 'openPath'])).toBe(true)
    expect(shell.openPath).toHaveBeenCalledWith('/p/a.jpg')
  })
})

describe('a page that started again', () => {
  it.each([
    ['the sheet returns to its place', [], true],
    ['a picture opened in the window is shown instead', ['/p/a.jpg'], false],
  ])('%s', async (_, opened, returns) => {
    fake.answers['page.kept_place'] = place
    await makeShell(opened).start()
    expect(views.Sheet.returnTo.mock.calls).toEqual(returns ? [[place]] : [])
    expect(shell.startShown.mock.calls).toHaveLength(returns ? 0 : 1)
  })
})

describe('the end of the start', () => {
  it('listens for the events last, and then says the page listens', async () => {
    await makeShell().start()
    expect(order.slice(-2)).toEqual(['listenToEvents', 'listening'])
  })

  it('says the page listens also when the start failed', async () => {
    makeShell()
    shell.follow.mockImplementation(() => {
      throw new Error('no watch')
    })
    await expect(shell.start()).rejects.toThrow('no watch')
    expect(order.at(-1)).toBe('listening')
    expect(order).not.toContain('listenToEvents')
  })

  it('reads no memory at rest once the shell has stopped', async () => {
    vi.useFakeTimers()
    const starting = makeShell().start()
    await vi.advanceTimersByTimeAsync(0)
    await starting
    shell.stopLaunchReport()
    await vi.advanceTimersByTimeAsync(5000)
    expect(order).not.toContain('memory_report')
    expect(record.lines.some((line) => line.startsWith('launch: '))).toBe(true)
  })
})
