// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeWindow, inOrder, monitor } from './testdata/fake_window.js'
import { fakeViews, partHost } from './testdata/part_host.js'

const lines = vi.hoisted(() => [])
vi.mock('../../lib/log.js', async (importOriginal) => {
  const real = await importOriginal()
  return { ...real, logFailure: (context, failure) => lines.push(real.failureText(context, failure)) }
})
vi.mock('../../images/cache.js', () => ({
  cacheHold: async (path, holder) => lines.push(`hold ${holder} ${path}`),
  cacheRelease: (path, holder) => lines.push(`release ${holder} ${path}`),
}))

const { previewPart } = await import('./preview.js')
const { settingsStore } = await import('../../lib/settings.js')

let order
let fake
let views
let natural
let shell

function makeShell() {
  views = fakeViews(order, { Preview: ['onDrop'], Diamond: ['start', 'onDrop', 'cardAt'] })
  views.Preview.natural = async () => natural
  shell = partHost(previewPart, {
    order,
    views: { get Table() { return views[shell.state.table] } },
    standIns: {
      withCurtain: async (change) => change(),
      setFullscreen: async (on) => {
        shell.state.fullscreen = on
      },
      startShown: () => undefined,
    },
  })
  return shell
}

beforeEach(() => {
  order = []
  lines.length = 0
  natural = false
  fake = fakeWindow(order)
  window.vamu = fake.vamu
  settingsStore.sheet.width = 900
  settingsStore.sheet.height = 600
  settingsStore.sheet.maximized = false
})

afterEach(() => {
  settingsStore.sheet.maximized = false
})

describe('placing the window at its start', () => {
  it.each([
    ['a sheet window', false, []],
    ['a maximized sheet window', true, ['window.maximize']],
  ])('places %s at the saved size when nothing was opened', async (_, maximized, more) => {
    settingsStore.sheet.maximized = maximized
    makeShell()
    shell.state.view = 'Sheet'
    await shell.placeAtStart(undefined)
    expect(fake.argumentsOf('window_frame_set')[0].frame).toMatchObject({ width: 900, height: 600 })
    expect(order.filter((name) => name === 'window.maximize')).toEqual(more)
    expect(shell.state.expanded).toBe(false)
  })

  it('puts a picture with a natural size in a borderless window beside the cursor, at twice its size at most', async () => {
    fake.answers['window.current_monitor'] = { ...monitor, x: 1920, work: { ...monitor.work, x: 1920 } }
    fake.answers['window.cursor_position'] = { x: 1920 + 300, y: 500 }
    natural = { x: 60, y: 40 }
    makeShell()
    shell.state.view = 'Table'
    shell.state.table = 'Preview'
    await shell.placeAtStart('/p/a.jpg')
    const placed = fake.argumentsOf('window_frame_set')[0].frame
    expect(placed).toMatchObject({ width: 120, height: 80 })
    expect(shell.state).toMatchObject({
      expanded: true,
      expandedPath: '/p/a.jpg',
      previewRectangle: { x: placed.x - 1920, y: placed.y, width: 120, height: 80 },
    })
    expect(inOrder(order, ['Preview.onDrop', 'window.set_decorations', 'window_frame_set'])).toBe(true)
    expect(fake.argumentsOf('window.set_decorations')).toEqual([{ decorations: false }])
  })

  it('leaves the window where the shell put it when there is no monitor', async () => {
    fake.answers['window.current_monitor'] = null
    natural = { x: 120, y: 80 }
    makeShell()
    shell.state.table = 'Preview'
    await shell.placeAtStart('/p/a.jpg')
    expect(order).not.toContain('window_frame_set')
    expect(shell.state.expanded).toBe(false)
  })
})

describe('expanding the preview', () => {
  it('puts the light table in full screen with the card where the preview stood, holding the picture meanwhile', async () => {
    makeShell()
    shell.state.table = 'Preview'
    shell.state.previewRectangle = { x: 10, y: 20, width: 120, height: 80 }
    await shell.expandPreview('/p/a.jpg')
    expect(shell.state).toMatchObject({ table: 'Diamond', fullscreen: true })
    expect(inOrder(order, ['withCurtain', 'render', 'setFullscreen', 'Diamond.start', 'Diamond.onDrop', 'Diamond.cardAt']))
      .toBe(true)
    expect(views.Diamond.onDrop).toHaveBeenCalledWith('/p/a.jpg')
    expect(views.Diamond.cardAt).toHaveBeenCalledWith({ x: 10, y: 20, width: 120, height: 80 })
    expect(lines).toEqual(['hold Shell /p/a.jpg', 'release Shell /p/a.jpg'])
  })

  it('places no card without a rectangle, and lets the picture go when the table fails', async () => {
    makeShell()
    views.Diamond.start.mockRejectedValue(new Error('no table'))
    await expect(shell.expandPreview('/p/a.jpg')).rejects.toThrow('no table')
    expect(views.Diamond.cardAt).not.toHaveBeenCalled()
    expect(lines).toEqual(['hold Shell /p/a.jpg', 'release Shell /p/a.jpg'])
  })
})

describe('leaving the preview', () => {
  it.each([
    ['a full-screen light table', true, false],
    ['a preview, to a maximized sheet window', false, true],
  ])('turns %s back into a decorated sheet window', async (_, fullscreen, maximized) => {
    settingsStore.sheet.maximized = maximized
    makeShell()
    Object.assign(shell.state, { view: 'Table', expanded: true, fullscreen })
    await shell.leaveExpanded('Sheet')
    expect(shell.state).toMatchObject({ view: 'Sheet', expanded: false, fullscreen: false })
    expect(order.includes('window_fullscreen_leave')).toBe(fullscreen)
    expect(order.includes('window.maximize')).toBe(maximized)
    expect(inOrder(order, ['window.hide', 'window_frame_set', 'window.set_decorations', 'window_frame_set', 'render',
      'startShown', 'window.show', 'webview.set_focus'])).toBe(true)
    expect(fake.argumentsOf('window.set_decorations')).toEqual([{ decorations: true }])
    expect(fake.argumentsOf('window_frame_set')[0].frame).toMatchObject({ width: 900, height: 600 })
  })

  it('still shows the window when the shell knows no monitor', async () => {
    fake.answers['window.current_monitor'] = () => {
      throw 'window.current_monitor: refused'
    }
    makeShell()
    Object.assign(shell.state, { view: 'Table', expanded: true })
    await shell.leaveExpanded('Settings')
    expect(shell.state.view).toBe('Settings')
    expect(order).not.toContain('window_frame_set')
    expect(order).toContain('window.show')
    expect(lines).toEqual(['shell: handling a window event: window.current_monitor: refused'])
  })
})
