// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeWindow } from './testdata/fake_window.js'
import { fakeViews, partHost, settle } from './testdata/part_host.js'

const lines = vi.hoisted(() => [])
vi.mock('../../lib/log.js', async (importOriginal) => {
  const real = await importOriginal()
  return { ...real, logFailure: (context, failure) => lines.push(real.failureText(context, failure)) }
})

const { windowEventsPart } = await import('./window_events.js')
const { settingsStore } = await import('../../lib/settings.js')

let order
let fake
let views
let shell

// Every handler the part routes events to, stood in for.
const handlers = ['onKeyDown', 'onPageResize', 'onContextMenu', 'onEditChange', 'menuChoice', 'dropped', 'menusFocused']

function makeShell() {
  views = fakeViews(order, { Sheet: ['onFocus'] })
  shell = partHost(windowEventsPart, {
    order,
    views,
    standIns: Object.fromEntries(handlers.map((name) => [name, () => undefined])),
  })
  shell.state.view = 'Sheet'
  return shell
}

beforeEach(() => {
  order = []
  lines.length = 0
  fake = fakeWindow(order)
  window.vamu = fake.vamu
  Object.assign(settingsStore.sheet, { width: 900, height: 600, maximized: false })
})

afterEach(() => {
  for (const stop of shell.stops.splice(0)) stop()
})

describe('closing the window', () => {
  it.each([
    ['a window in full screen leaves it behind a hidden window first', true, ['window.hide', 'window_fullscreen_leave', 'window.close']],
    ['a decorated window just closes', false, ['window.close']],
  ])('%s', async (_, fullscreen, asked) => {
    makeShell()
    shell.state.fullscreen = fullscreen
    await shell.closeWindow()
    expect(order.filter((name) => name.startsWith('window'))).toEqual(asked)
    expect(shell.state.fullscreen).toBe(false)
  })
})

describe('remembering the sheet size', () => {
  it.each([
    ['in the preview', { expanded: true }],
    ['on the table', { view: 'Table' }],
    ['in full screen', { fullscreen: true }],
  ])('leaves the size alone %s, without asking the window', async (_, state) => {
    makeShell()
    Object.assign(shell.state, state)
    await shell.rememberSheetSize()
    expect(order).toEqual([])
  })

  it('keeps the rounded frame of a sheet window', async () => {
    makeShell()
    await shell.rememberSheetSize()
    expect(settingsStore.sheet).toMatchObject({ width: 1000, height: 701, maximized: false })
  })
})

describe('focus', () => {
  it.each([
    ['gaining it sends the menus again, then tells the view', true, ['menusFocused', 'Sheet.onFocus']],
    ['losing it only tells the view', false, ['Sheet.onFocus']],
  ])('%s', async (_, focused, asked) => {
    makeShell()
    await shell.focusChanged(focused)
    expect(order).toEqual(asked)
    expect(views.Sheet.onFocus).toHaveBeenCalledWith(focused)
  })
})

describe('listening', () => {
  it('routes each event to its handler until the shell stops, and first tells the view about the focus', async () => {
    makeShell()
    await shell.listenToEvents()
    expect(views.Sheet.onFocus).toHaveBeenCalledWith(document.hasFocus())
    order.length = 0
    const events = () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'x' }))
      window.dispatchEvent(new Event('resize'))
      window.dispatchEvent(new MouseEvent('contextmenu'))
      document.dispatchEvent(new Event('selectionchange'))
      fake.emit('menu', 'menu-about')
      fake.emit('window:drop', { paths: ['/p/a.jpg'] })
      fake.emit('video-drop', { paths: ['/p/b.jpg'] })
      fake.emit('window:resized', { width: 1, height: 1 })
      fake.emit('window:focus', { focused: true })
    }
    events()
    await settle()
    expect(order.slice(0, 7)).toEqual([
      'onKeyDown', 'onPageResize', 'onContextMenu', 'onEditChange', 'menuChoice', 'dropped', 'dropped',
    ])
    // The resize is remembered, and the focus goes to the menus and the view.
    expect(order.slice(7)).toEqual(expect.arrayContaining(['window.states', 'window_frame', 'menusFocused', 'Sheet.onFocus']))
    expect(shell.menuChoice).toHaveBeenCalledWith('menu-about')
    expect(shell.dropped.mock.calls).toEqual([[['/p/a.jpg']], [['/p/b.jpg']]])

    for (const stop of shell.stops.splice(0)) stop()
    order.length = 0
    events()
    await settle()
    expect(order).toEqual([])
  })

  it('goes on listening past an event the window will not give', async () => {
    makeShell()
    const subscribe = fake.vamu.listen
    fake.vamu.listen = (event, handler) => {
      if (event === 'menu') throw 'listen: no menu here'
      return subscribe(event, handler)
    }
    await shell.listenToEvents()
    fake.emit('window:drop', { paths: ['/p/a.jpg'] })
    await settle()
    expect(shell.dropped).toHaveBeenCalled()
    expect(lines).toEqual(['shell: handling a window event: listen: no menu here'])
  })
})
