import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

// A fake shell and core: every operation is recorded in order, as its name
// or [name, args]; `fail` names operations that reject.
const shell = vi.hoisted(() => ({
  calls: [], fail: {}, monitor: undefined, states: {}, listeners: {}, lines: [], record: false,
}))
vi.mock('../../bridge.js', () => {
  const op = (name, answer = () => null) => async (...args) => {
    shell.calls.push(args.length ? [name, ...args] : name)
    if (shell.fail[name]) throw shell.fail[name]
    return answer(...args)
  }
  const on = (event) => (handler) => {
    shell.listeners[event] = handler
    return () => { delete shell.listeners[event] }
  }
  return {
    invoke: op('invoke'),
    listen: (event, handler) => on(event)(handler),
    onWindowFocus: on('focus'),
    onWindowResized: on('resized'),
    windowCurrentMonitor: op('current monitor', () => shell.monitor),
    windowShow: op('show'),
    windowHide: op('hide'),
    windowClose: op('close'),
    windowMinimize: op('minimize'),
    windowToggleMaximize: op('toggle maximize'),
    windowSetDecorations: op('decorations'),
    windowSetTitle: op('title'),
    windowStates: op('states', () => ({ visible: true, minimized: false, maximized: false, fullscreen: false, focused: true, ...shell.states })),
    webviewSetFocus: op('focus web view'),
    pageListens: () => shell.calls.push('page listens'),
  }
})
vi.mock('../../lib/log.js', () => ({
  logStart: ({ label, record }) => shell.calls.push(['log start', label, record]),
  logLine: (text) => shell.lines.push(text),
  logFailure: (context, failure) => shell.lines.push(`${context}: ${failure}`),
  failureText: (context, failure) => `${context}: ${failure}`,
  logHandDownNow: async () => {},
}))
vi.mock('../../lib/settings.js', () => ({
  settingsStore: { log: { record: true } },
  settingsLoad: async () => {
    shell.calls.push('settings')
    if (shell.fail.settings) throw shell.fail.settings
    return ['settings: starting a new file at /home/me/vamu.toml, because reading one said: No such file or directory (os error 2)']
  },
}))
vi.mock('../../window/appearance.js', async (original) => ({
  ...(await original()),
  loadFaces: async () => shell.calls.push('faces'),
  applyTheme: async () => {
    shell.calls.push('theme')
    if (shell.fail.theme) throw shell.fail.theme
  },
}))

const { captionText, keyAction, placeVideoWindow, videoWindow } = await import('./video_window.js')
const { isDrag: dragBegins } = await import('../../lib/press.js')

// The core's commands by name, and the shell's operations, in order.
const commands = () => shell.calls.filter((c) => Array.isArray(c) && c[0] === 'invoke').map(([, name, args]) => [name, args])
const commandNames = () => commands().map(([name]) => name)
const trail = () => shell.calls.map((c) => (Array.isArray(c) ? (c[0] === 'invoke' ? c[1] : c[0]) : c))
const monitor = (width, height) => ({ x: 0, y: 0, width, height: height + 40, work: { x: 0, y: 0, width, height }, scale: 1 })
const keys = () => (handler) => {
  shell.listeners.key = handler
  return () => { delete shell.listeners.key }
}

beforeEach(() => {
  Object.assign(shell, { calls: [], fail: {}, monitor: monitor(1920, 1040), states: {}, listeners: {}, lines: [] })
})
afterEach(() => {
  vi.restoreAllMocks()
})

describe('the caption', () => {
  it.each([
    ['', 'V A M U V I D E O'],
    ['/home/me/Videos/a film.mkv', '/home/me/Videos/a film.mkv'],
    ['C:/Users/me/Videos/a.mp4', 'C:\\Users\\me\\Videos\\a.mp4'],
  ])('of %j is %j', (path, text) => {
    expect(captionText(path)).toBe(text)
  })
})

describe('keys', () => {
  it.each([
    [{ key: 'v' }, 'new'],
    [{ key: 'V', shiftKey: true }, undefined],
    [{ key: 'v', ctrlKey: true }, undefined],
    [{ key: 'v', metaKey: true }, undefined],
    [{ key: 'v', repeat: true }, undefined],
    [{ key: 'Escape' }, 'close'],
    [{ key: 'Escape', repeat: true }, undefined],
    [{ key: 'Escape', altKey: true }, undefined],
    [{ key: 'x' }, undefined],
  ])('%o asks for %s', (event, action) => {
    expect(keyAction(event)).toBe(action)
  })
})

describe('a drag', () => {
  it.each([
    [3, 3, false], [-3, -3, false], [4, 0, true], [0, 4, true], [-4, 2, true],
  ])('moved %i, %i begins: %s', (dx, dy, begins) => {
    expect(dragBegins({ x: 100, y: 100 }, 100 + dx, 100 + dy)).toBe(begins)
  })
})

describe('placing the window', () => {
  it('is frameless, then 800 by 600 somewhere in the work area', async () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5)
    await placeVideoWindow('linux')
    expect(commands()).toEqual([['window_frame_set', { frame: { x: 560, y: 220, width: 800, height: 600 } }]])
    // The frame is set once the window manager has taken its own away.
    expect(trail()).toEqual(['decorations', 'current monitor', 'window_frame_set'])
    expect(shell.calls[0]).toEqual(['decorations', false])
  })

  it('takes the sheet window\'s default size in a work area under 800 by 600', async () => {
    shell.monitor = monitor(700, 500)
    vi.spyOn(Math, 'random').mockReturnValue(0)
    await placeVideoWindow('linux')
    expect(commands()).toEqual([['window_frame_set', { frame: { x: 0, y: 0, width: 420, height: 425 } }]])
  })

  it('stays where the shell put it without a monitor, and on the Mac keeps its overlay caption', async () => {
    shell.monitor = null
    await placeVideoWindow('mac')
    expect(commandNames()).toEqual(['window_title_hide', 'window_constraint_lift'])
    expect(shell.calls.some((c) => c[0] === 'decorations')).toBe(false)
  })
})

describe('the start', () => {
  it('runs its steps in order', async () => {
    const video = videoWindow({ path: '', platform: 'linux' })
    await video.start(keys())
    expect(trail()).toEqual(['menu_answer', 'settings', 'log start', 'faces', 'theme', 'title', 'decorations',
      'current monitor', 'window_frame_set', 'show', 'focus web view', 'page listens', 'states', 'menu_enable', 'menu_enable', 'menu_enable',
      'menu_enable', 'menu_enable', 'menu_enable'])
    expect(shell.calls).toContainEqual(['log start', 'video', true])
    expect(shell.calls).toContainEqual(['title', 'Video'])
    expect(commands().filter(([n]) => n === 'menu_answer')).toEqual([['menu_answer', { items: ['menu-help'] }]])
    expect(commands().filter(([n]) => n === 'menu_enable').map(([, a]) => a)).toEqual(
      ['Undo', 'Redo', 'Cut', 'Copy', 'Paste', 'Select All'].map((item) => ({ menu: 'Edit', item, enabled: false })))
    expect(shell.lines[0]).toMatch(/^settings: starting a new file at/)
    expect(Object.keys(shell.listeners).sort()).toEqual(['focus', 'key', 'menu', 'resized'])
    video.end()
    expect(shell.listeners).toEqual({})
  })

  it('titles the window for its file', async () => {
    await videoWindow({ path: '/home/me/Videos/a film.mkv', platform: 'linux' }).start(keys())
    expect(shell.calls).toContainEqual(['title', 'a film.mkv'])
  })

  it('logs its failures and goes on', async () => {
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {})
    shell.fail = { invoke: 'menu: no menu bar', settings: 'disk_read: denied', theme: 'shell: no theme', title: 'shell: no title' }
    shell.states = { focused: false }
    const video = videoWindow({ platform: 'linux' })
    await video.start(keys())
    expect(console).toHaveBeenCalledWith('video: telling the menu bar what this window answers', 'menu: no menu bar')
    expect(shell.lines).toEqual([
      'video: reading settings: disk_read: denied',
      'video: setting the theme: shell: no theme',
      'video: handling a window event: shell: no title',
      'video: handling a window event: menu: no menu bar', // every command fails here, window_frame_set too
    ])
    expect(trail()).toContain('show')
    expect(video.state.focused).toBe(false)
  })

  it('stops when the window cannot be shown', async () => {
    shell.fail = { show: 'shell: no window' }
    await videoWindow({ platform: 'linux' }).start(keys())
    expect(trail().at(-1)).toBe('show')
    expect(shell.listeners).toEqual({})
  })
})

describe('full screen and closing', () => {
  it('a double click switches full screen and gives the web view the focus', async () => {
    const video = videoWindow({ platform: 'linux' })
    await video.mouse.double(false)
    expect(video.state.fullscreen).toBe(true)
    await video.mouse.double(true) // on a caption button
    expect(video.state.fullscreen).toBe(true)
    await video.mouse.double(false)
    expect(trail()).toEqual(['window_fullscreen_enter', 'focus web view', 'window_fullscreen_leave', 'focus web view'])
  })

  it('the Mac\'s own full screen is left alone', async () => {
    shell.states = { fullscreen: true }
    const video = videoWindow({ platform: 'mac' })
    await video.mouse.double(false)
    expect(video.state.fullscreen).toBe(false)
    expect(commandNames()).toEqual([])
  })

  it('Escape in full screen hides the window, leaves full screen, then closes it', async () => {
    const video = videoWindow({ platform: 'linux' })
    await video.mouse.double(false)
    shell.calls = []
    await video.onKey({ key: 'Escape' })
    expect(trail()).toEqual(['hide', 'window_fullscreen_leave', 'close'])
    expect(video.state.fullscreen).toBe(false)
  })

  it('Escape otherwise only closes; v opens another video window', async () => {
    const video = videoWindow({ platform: 'linux' })
    await video.onKey({ key: 'Escape' })
    await video.onKey({ key: 'v' })
    await video.onKey({ key: 'V' })
    expect(trail()).toEqual(['close', 'window_new'])
    expect(commands().at(-1)).toEqual(['window_new', { note: 'Video' }])
  })

  it('a failed action is logged under the guard', async () => {
    shell.fail = { invoke: 'window: could not start a copy' }
    await videoWindow({ platform: 'linux' }).onKey({ key: 'v' })
    expect(shell.lines).toEqual(['video: handling a window event: window: could not start a copy'])
  })
})

describe('the mouse', () => {
  it('a press and a move of 4 css pixels drag the window, once', async () => {
    const video = videoWindow({ platform: 'linux' })
    video.mouse.press(0, 10, 10, false)
    await video.mouse.move(13, 13)
    await video.mouse.move(14, 10)
    await video.mouse.move(30, 10)
    expect(commandNames()).toEqual(['window_drag'])
  })

  it.each([
    ['on a caption button', 0, true, false],
    ['with another button', 2, false, false],
    ['in full screen', 0, false, true],
  ])('a press %s drags nothing', async (_, button, onButton, fullscreen) => {
    const video = videoWindow({ platform: 'linux' })
    video.state.fullscreen = fullscreen
    video.mouse.press(button, 10, 10, onButton)
    await video.mouse.move(40, 40)
    expect(commandNames()).toEqual([])
  })

  it('a release ends the press; a failed drag is logged', async () => {
    const video = videoWindow({ platform: 'linux' })
    video.mouse.press(0, 10, 10, false)
    video.mouse.release()
    await video.mouse.move(40, 40)
    expect(commandNames()).toEqual([])
    shell.fail = { invoke: 'the drag could not watch the window' }
    video.mouse.press(0, 10, 10, false)
    await video.mouse.move(40, 40)
    expect(shell.lines).toEqual(['video: dragging the window: the drag could not watch the window'])
  })
})

describe('window events', () => {
  it('follow the focus and the maximized state, and open the help page', async () => {
    const video = videoWindow({ platform: 'linux' })
    await video.start(keys())
    shell.calls = []
    await shell.listeners.focus(false)
    expect(video.state.focused).toBe(false)
    expect(commandNames()).toEqual([])
    await shell.listeners.focus(true)
    expect(commandNames()).toHaveLength(6)
    shell.states = { maximized: true }
    await shell.listeners.resized({ width: 1920, height: 1040 })
    expect(video.state.maximized).toBe(true)
    shell.calls = []
    await shell.listeners.menu('menu-about')
    await shell.listeners.menu('menu-help')
    expect(commands()).toEqual([['process_open', { target: expect.stringMatching(/^https:\/\/[^/]+\/help$/) }]])
  })

  it('the caption buttons minimize, maximize and close', async () => {
    const video = videoWindow({ platform: 'linux' })
    await video.caption.minimize()
    await video.caption.maximize()
    await video.caption.close()
    expect(trail()).toEqual(['minimize', 'toggle maximize', 'close'])
  })
})
