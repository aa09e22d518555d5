// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeWindow, inOrder, monitor } from './testdata/fake_window.js'

const record = vi.hoisted(() => ({ order: [], lines: [], starts: [], association: '' }))

vi.mock('../../lib/log.js', async (importOriginal) => {
  const real = await importOriginal()
  return {
    ...real,
    logStart: (options) => {
      record.order.push('logStart')
      record.starts.push(options)
    },
    logLine: (text) => record.lines.push(text),
    logFailure: (context, failure) => record.lines.push(real.failureText(context, failure)),
  }
})
vi.mock('../../images/cache.js', () => ({
  cacheHold: async (path, holder) => {
    record.order.push(`hold ${holder} ${path}`)
    return { path }
  },
  cacheRelease: (path, holder) => record.order.push(`release ${holder} ${path}`),
}))
vi.mock('../../associations/associate.js', () => ({
  associationsStart: async () => {
    record.order.push('associationsStart')
    return record.association
  },
}))

const { createShell, fullscreenWait } = await import('./shell.js')
const { settingsStore } = await import('../../lib/settings.js')
const { gammaValue } = await import('../../images/gamma.js')
const { pagerPage } = await import('../../folders/pager.js')
const model = await import('../../folders/model.js')

// The operations each view offers the shell.
const offered = {
  Sheet: ['start', 'returnTo', 'onKey', 'onResize', 'onDrop', 'folderOpen'],
  Diamond: ['start', 'onKey', 'onDrop', 'cardAt'],
  Preview: ['onDrop', 'natural', 'onFocus'],
  Comic: ['start', 'onKey', 'onResize'],
  Settings: ['onKey', 'onFocus', 'showAbout'],
  Audio: ['start', 'onDrop', 'onKey'],
  Inventory: [],
}

let fake
let shell
let views
let natural

function fakeViews() {
  const made = {}
  for (const [name, operations] of Object.entries(offered)) {
    made[name] = {}
    for (const operation of operations) {
      made[name][operation] = vi.fn(async () => {
        record.order.push(`${name}.${operation}`)
        return operation === 'natural' ? natural : undefined
      })
    }
  }
  made.Audio.started = Promise.resolve()
  return made
}

function makeShell(opened = [], options = {}) {
  shell = createShell({
    opened,
    view: (name) => (name === 'Table' ? views[shell.state.table] : views[name]),
    rendered: async () => record.order.push('render'),
    frame: async () => record.order.push('frame'),
    platform: 'linux',
    now: () => 400,
    page: window,
    ...options,
  })
  return shell
}

const settle = async () => {
  for (let i = 0; i < 5; i += 1) await new Promise((resolve) => setTimeout(resolve, 0))
}

const settingsFile = (text) => () => new TextEncoder().encode(text).buffer

const lastHandedDown = () => fake.argumentsOf('desktop_exit_hold').at(-1)?.text ?? ''

beforeEach(() => {
  record.order = []
  record.lines = []
  record.starts = []
  record.association = ''
  natural = false
  gammaValue.value = 1
  fake = fakeWindow(record.order)
  window.vamu = fake.vamu
  // A full-screen change resizes the page at once, as the real one does soon.
  fake.answers.window_fullscreen_enter = () => shell.onPageResize()
  fake.answers.window_fullscreen_leave = () => shell.onPageResize()
  views = fakeViews()
})

afterEach(() => {
  shell?.stop()
  shell = undefined
  vi.useRealTimers()
})

describe('the start', () => {
  it('runs its steps in order and shows the contact sheet when nothing was opened', async () => {
    await makeShell().start()
    expect(inOrder(record.order, [
      'disk_read', 'menu_waiting', 'logStart', 'window.set_theme', 'render',
      'window.current_monitor', 'window_frame_set', 'window.show', 'frame', 'uptime_process',
      'Sheet.start', 'associationsStart',
      'listen:menu', 'listen:window:drop', 'listen:video-drop', 'listen:window:resized', 'listen:window:focus',
    ])).toBe(true)
    expect(shell.state.view).toBe('Sheet')
    expect(shell.state.table).toBe('Diamond')
    expect(record.starts).toEqual([{ label: 'diamond-5x5', record: false, notes: ['flip.back 5, flip.forward 5'] }])
    expect(record.lines).toEqual([
      'settings: starting a new file at /home/u/vamu.toml, because reading one said: No such file or directory (os error 2)',
      'launch: first frame 800 ms after the process started, main began at 20 ms, the page at 400 ms',
    ])
  })

  // The window's events and keys of its first moment wait in the bridge
  // until the page listens.
  it('says the page listens once it listens for every event, and also when its start failed', async () => {
    await makeShell().start()
    expect(inOrder(record.order, ['listen:window:focus', 'listening'])).toBe(true)
    expect(record.order.filter((entry) => entry === 'listening')).toHaveLength(1)

    shell.stop()
    record.order.length = 0
    const failing = makeShell([], { rendered: async () => { throw new Error('no render') } })
    await expect(failing.start()).rejects.toThrow('no render')
    expect(record.order).toContain('listening')
  })

  describe('a page that started again', () => {
    const place = { folder: '/p/a', image: '/p/a/7.jpg', page: { folder: '/p/b', index: 400 } }

    it('returns the sheet to the folder and page the window showed', async () => {
      fake.answers['page.kept_place'] = place
      await makeShell().start()
      expect(shell.state.view).toBe('Sheet')
      expect(views.Sheet.returnTo).toHaveBeenCalledWith(place)
      expect(views.Sheet.start).not.toHaveBeenCalled()
      expect(record.lines).toContain('shell: the page started again, so the sheet returns to picture 401 of /p/b')
    })

    it.each([
      ['a new window', null],
      ['a place that is not one', { folder: '/p/a', page: 'b' }],
    ])('starts the sheet as usual for %s', async (_, kept) => {
      fake.answers['page.kept_place'] = kept
      await makeShell().start()
      expect(views.Sheet.start).toHaveBeenCalled()
      expect(views.Sheet.returnTo).not.toHaveBeenCalled()
    })

    it('opens what the window was opened with, not the place', async () => {
      fake.answers['page.kept_place'] = place
      await makeShell(['/m/song.mp3']).start()
      await settle()
      expect(shell.state.view).toBe('Audio')
      expect(views.Sheet.returnTo).not.toHaveBeenCalled()
    })

    it('starts the sheet as usual when the window module cannot say', async () => {
      fake.answers['page.kept_place'] = () => {
        throw 'shell: there is no operation named page.kept_place'
      }
      await makeShell().start()
      expect(views.Sheet.start).toHaveBeenCalled()
      expect(record.lines).toContain('shell: asking where the window was: shell: there is no operation named page.kept_place')
    })
  })

  it('hands the window\'s place down each time the sheet shows a page or the picture changes', async () => {
    await makeShell().start()
    expect(fake.argumentsOf('page.keep_place')).toEqual([]) // no page yet
    model.currentFolder.value = '/p/a'
    model.currentImage.value = '/p/a/1.jpg'
    pagerPage.value = [{ folder: '/p/a', index: 200, first: 201, total: 300, files: [] }]
    await settle()
    model.currentImage.value = '/p/a/2.jpg'
    await settle()
    expect(fake.argumentsOf('page.keep_place')).toEqual([
      { place: { folder: '/p/a', image: '/p/a/1.jpg', page: { folder: '/p/a', index: 200 } } },
      { place: { folder: '/p/a', image: '/p/a/2.jpg', page: { folder: '/p/a', index: 200 } } },
    ])
    shell.stop()
    pagerPage.value = []
    model.currentFolder.value = ''
    model.currentImage.value = ''
  })

  it('logs the memory at rest 2 s after the first frame', async () => {
    vi.useFakeTimers()
    const started = makeShell().start()
    await vi.advanceTimersByTimeAsync(0)
    await started
    await vi.advanceTimersByTimeAsync(1999)
    expect(record.lines.some((line) => line.startsWith('rest: '))).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    expect(record.lines.at(-1)).toBe('rest: host 1000, in bytes, 2 s after the first frame')
  })

  // A window where nothing changes must have nothing to write at exit.
  it('puts the association lists into the rewrite of a new settings file and hands nothing down', async () => {
    await makeShell().start()
    await settle()
    const written = new TextDecoder().decode(Uint8Array.from(fake.argumentsOf('disk_write').at(-1).data))
    expect(written).toMatch(/^ask = \[.*"\.jpg".*\] # factory \[\]$/m)
    expect(fake.argumentsOf('desktop_exit_hold')).toEqual([])
  })

  it('reports a table it does not know, shows Diamond and writes Diamond back', async () => {
    fake.answers.disk_read = settingsFile('[view]\ntable = "Nope"\n[log]\nrecord = true\n')
    await makeShell().start()
    expect(record.lines).toContain('settings: no table named Nope, showing Diamond instead')
    expect(shell.state.table).toBe('Diamond')
    expect(settingsStore.view.table).toBe('Diamond')
    expect(lastHandedDown()).toMatch(/^table += "Diamond"/m)
    expect(record.starts[0]).toMatchObject({ label: 'diamond-5x5', record: true })
  })

  it('opens a picture in a borderless preview beside the cursor', async () => {
    fake.answers['window.current_monitor'] = { ...monitor, x: 1920, work: { ...monitor.work, x: 1920 } }
    fake.answers['window.cursor_position'] = { x: 1920 + 300, y: 500 }
    natural = { x: 100, y: 100 }
    await makeShell(['/p/a.jpg']).start()
    expect(shell.state.view).toBe('Table')
    expect(shell.state.table).toBe('Preview')
    expect(views.Preview.onDrop).toHaveBeenCalledWith('/p/a.jpg')
    const frame = fake.argumentsOf('window_frame_set')[0].frame
    expect(frame).toMatchObject({ width: 200, height: 200 })
    expect(shell.state.previewRectangle).toEqual({ x: frame.x - 1920, y: frame.y, width: 200, height: 200 })
    expect(fake.argumentsOf('window.set_decorations')).toEqual([{ decorations: false }])
    expect(shell.state.expanded).toBe(true)
    expect(record.starts[0].label).toBe('preview-5x5')
    expect(inOrder(record.order, ['Preview.onDrop', 'Preview.natural', 'window.set_decorations', 'window_frame_set', 'window.show'])).toBe(true)
  })

  it('opens a picture that will not decode in a decorated sheet-sized window', async () => {
    natural = false
    await makeShell(['/p/broken.jpg']).start()
    expect(shell.state.table).toBe('Preview')
    expect(shell.state.expanded).toBe(false)
    expect(fake.argumentsOf('window_frame_set')[0].frame).toMatchObject({ width: 1152, height: 884 })
    expect(fake.argumentsOf('window.set_decorations')).toEqual([])
  })

  it('starts an audio file in the audio view and plays it once the view has started', async () => {
    await makeShell(['/m/song.mp3', '/p/a.jpg']).start()
    await settle()
    expect(shell.state.view).toBe('Audio')
    expect(views.Audio.onDrop).toHaveBeenCalledWith('/m/song.mp3')
    expect(inOrder(record.order, ['Audio.start', 'Audio.onDrop'])).toBe(true)
    expect(views.Preview.onDrop).not.toHaveBeenCalled()
  })

  it('acts on a menu choice made before the page started, before the window shows', async () => {
    fake.answers.menu_waiting = 'menu-about'
    await makeShell().start()
    expect(shell.state.view).toBe('Settings')
    expect(inOrder(record.order, ['Settings.showAbout', 'window.show'])).toBe(true)
  })

  it('asks for help only once the window shows', async () => {
    fake.answers.menu_waiting = 'menu-help'
    await makeShell().start()
    expect(inOrder(record.order, ['window.show', 'process_open'])).toBe(true)
    expect(fake.argumentsOf('process_open')).toEqual([{ target: 'https://vamu.app/help' }])
  })

  it('logs an association report that says something', async () => {
    record.association = 'associate: 3 types registered, 3 values written'
    await makeShell().start()
    await settle()
    expect(record.lines).toContain('associate: 3 types registered, 3 values written')
  })

  it('goes on past every failure, logging each', async () => {
    for (const name of ['menu_waiting', 'window.set_theme', 'window.current_monitor', 'window.show', 'uptime_process',
      'window.set_title', 'touch_block', 'menu_text']) {
      fake.answers[name] = () => {
        throw `${name}: refused`
      }
    }
    views.Sheet.start.mockImplementation(async () => {
      throw new Error('the sheet would not start')
    })
    await makeShell().start()
    await settle()
    expect(shell.state.view).toBe('Sheet')
    expect(record.order).toContain('listen:window:focus')
    for (const line of [
      'shell: asking what the menu bar chose: menu_waiting: refused',
      'shell: setting the theme: window.set_theme: refused',
      'shell: handling a window event: window.current_monitor: refused',
      'shell: handling a window event: window.show: refused',
      'shell: asking how long the launch took: uptime_process: refused',
      'shell: setting the window title: window.set_title: refused',
      'shell: blocking touch: touch_block: refused',
      'shell: titling the View item: menu_text: refused',
    ]) expect(record.lines).toContain(line)
    expect(record.lines.some((line) => line.startsWith('shell: handling a window event: Error: the sheet would not start'))).toBe(true)
  })
})

describe('switching views', () => {
  it('puts the table in full screen behind the curtain and leaves it on the way out', async () => {
    await makeShell().start()
    record.order.length = 0
    const curtains = []
    shell.state.curtain = false
    const switching = shell.showView('Table')
    curtains.push(shell.state.curtain)
    await switching
    expect(shell.state).toMatchObject({ view: 'Table', fullscreen: true, curtain: false })
    expect(curtains).toEqual([true])
    expect(inOrder(record.order, ['frame', 'frame', 'window_fullscreen_enter', 'webview.set_focus', 'render', 'Diamond.start', 'frame'])).toBe(true)
    await shell.showView('Sheet')
    expect(shell.state).toMatchObject({ view: 'Sheet', fullscreen: false })
    expect(record.order).toContain('window_fullscreen_leave')
  })

  it('waits for the resize at most 1000 ms', async () => {
    await makeShell().start()
    vi.useFakeTimers()
    fake.answers.window_fullscreen_enter = null
    let done = false
    const entering = shell.setFullscreen(true).then(() => {
      done = true
    })
    await vi.advanceTimersByTimeAsync(fullscreenWait - 1)
    expect(done).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    await entering
    expect(done).toBe(true)
    expect(await shell.setFullscreen(true)).toBe(undefined)
    expect(fake.argumentsOf('window_fullscreen_enter')).toHaveLength(1)
  })

  it("takes a view's full-screen requests through its own change, so the flag follows the window", async () => {
    await makeShell().start()
    await shell.showView('Table')
    record.order.length = 0
    const curtains = []
    const leaving = shell.viewEvents.fullscreen(false)
    curtains.push(shell.state.curtain)
    await leaving
    expect(shell.state).toMatchObject({ view: 'Table', fullscreen: false, curtain: false })
    await shell.viewEvents.fullscreen(false)
    await shell.viewEvents.fullscreen()
    expect(shell.state.fullscreen).toBe(true)
    expect(curtains).toEqual([true])
    expect(record.order.filter((name) => name.startsWith('window_fullscreen')))
      .toEqual(['window_fullscreen_leave', 'window_fullscreen_enter'])
  })

  it('toggles the inventory and returns to the view before', async () => {
    await makeShell().start()
    await shell.showView('Settings')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 't' }))
    await settle()
    expect(shell.state.view).toBe('Inventory')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 't' }))
    await settle()
    expect(shell.state.view).toBe('Settings')
  })

  it('leaves t to the table in the Table view', async () => {
    await makeShell().start()
    await shell.showView('Table')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 't' }))
    await settle()
    expect(shell.state.view).toBe('Table')
    expect(views.Diamond.onKey).toHaveBeenCalledOnce()
  })

  it('expands the preview into the light table where the preview stood', async () => {
    natural = { x: 100, y: 100 }
    await makeShell(['/p/a.jpg']).start()
    const rectangle = shell.state.previewRectangle
    record.order.length = 0
    await shell.viewEvents.expand('/p/a.jpg')
    expect(shell.state).toMatchObject({ table: 'Diamond', fullscreen: true, curtain: false })
    expect(views.Diamond.cardAt).toHaveBeenCalledWith(rectangle)
    expect(inOrder(record.order, ['hold Shell /p/a.jpg', 'window_fullscreen_enter', 'Diamond.start', 'Diamond.onDrop',
      'Diamond.cardAt', 'release Shell /p/a.jpg'])).toBe(true)
  })

  it('turns the preview window back into a sheet window on the way to the sheet', async () => {
    natural = { x: 100, y: 100 }
    settingsStore.sheet.maximized = false
    await makeShell(['/p/a.jpg']).start()
    record.order.length = 0
    await shell.showView('Sheet')
    expect(shell.state).toMatchObject({ view: 'Sheet', expanded: false, fullscreen: false })
    expect(inOrder(record.order, ['window.hide', 'window_frame_set', 'window.set_decorations', 'window_frame_set',
      'Sheet.start', 'window.show', 'webview.set_focus'])).toBe(true)
    // The sheet's double click then shows the light table, not the old preview.
    await shell.viewEvents.table()
    expect(shell.state.table).toBe('Diamond')
  })
})

describe('keys', () => {
  it('closes the window on Escape in the Table view, leaving full screen behind a hidden window', async () => {
    await makeShell().start()
    await shell.showView('Table')
    record.order.length = 0
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await settle()
    expect(inOrder(record.order, ['window.hide', 'window_fullscreen_leave', 'window.close'])).toBe(true)
    expect(shell.state.fullscreen).toBe(false)
  })

  it('only takes the focus out of a text field on Escape', async () => {
    await makeShell().start()
    await shell.showView('Table')
    const field = document.createElement('input')
    document.body.append(field)
    field.focus()
    record.order.length = 0
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
    await settle()
    expect(document.activeElement).not.toBe(field)
    expect(record.order).not.toContain('window.close')
    expect(views.Diamond.onKey).not.toHaveBeenCalled()
    field.remove()
  })

  it('turns help on and off and writes it back', async () => {
    await makeShell().start()
    expect(shell.state.help).toBe(true)
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'h' }))
    expect(shell.state.help).toBe(false)
    expect(settingsStore.hud.help).toBe(false)
    expect(lastHandedDown()).toMatch(/^help += false/m)
  })

  it('steps the gamma with g and the Shift keys', async () => {
    await makeShell().start()
    const press = (key, shiftKey = false) => window.dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey }))
    press('g')
    await settle()
    expect(gammaValue.value).toBe(1.22)
    press('+', true)
    await settle()
    expect(gammaValue.value).toBe(1.42)
    press('_', true)
    press('-', true)
    await settle()
    expect(gammaValue.value).toBe(1.02)
  })

  it('opens a video window on v, once per press', async () => {
    await makeShell().start()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'v' }))
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'v', repeat: true }))
    await settle()
    expect(fake.argumentsOf('window_new')).toEqual([{ note: 'Video' }])
  })
})

describe('drops and opening', () => {
  it('takes an audio file dropped on the table to the sheet first, then plays it in the audio view', async () => {
    await makeShell().start()
    await shell.showView('Table')
    let begin
    views.Audio.started = new Promise((resolve) => {
      begin = resolve
    })
    record.order.length = 0
    fake.emit('window:drop', { paths: ['/m/song.mp3', '/m/other.mp3'] })
    await settle()
    expect(shell.state.view).toBe('Audio')
    expect(views.Audio.onDrop).not.toHaveBeenCalled()
    begin()
    await settle()
    expect(views.Audio.onDrop).toHaveBeenCalledWith('/m/song.mp3')
    expect(inOrder(record.order, ['window_fullscreen_leave', 'Sheet.start', 'Audio.start', 'Audio.onDrop'])).toBe(true)
  })

  it('hands a picture dropped on the settings to the sheet', async () => {
    await makeShell().start()
    await shell.showView('Settings')
    fake.emit('window:drop', { paths: ['/p/a.jpg'] })
    await settle()
    expect(shell.state.view).toBe('Sheet')
    expect(views.Sheet.onDrop).toHaveBeenCalledWith('/p/a.jpg')
  })

  it('opens a chosen folder on the sheet, starting the box in Pictures', async () => {
    await makeShell().start()
    await shell.showView('Settings')
    fake.answers.dialog_open = ['/p/photos']
    fake.answers.disk_stat = { is_dir: true }
    await shell.viewEvents.open({ either: true })
    expect(fake.argumentsOf('dialog_open')[0]).toMatchObject({ either: true, start: '/home/u/Pictures' })
    expect(views.Sheet.folderOpen).toHaveBeenCalledWith('/p/photos')
    expect(shell.state.view).toBe('Sheet')
  })
})

describe('a link dropped or chosen', () => {
  // /l/link.png leads to /p/b_green.png; everything else is a file.
  const stat = ({ path }) => (path === '/l/link.png'
    ? { is_file: false, is_dir: false, is_symlink: true, target: '/p/b_green.png' }
    : { is_file: true, is_dir: false, is_symlink: false })

  it.each([
    ['dropped', () => fake.emit('window:drop', { paths: ['/l/link.png'] })],
    ['chosen in the open box', () => {
      fake.answers.dialog_open = ['/l/link.png']
      return shell.viewEvents.open({ either: true })
    }],
  ])('opens the picture it leads to when %s', async (_, open) => {
    await makeShell().start()
    fake.answers.disk_stat = stat
    await open()
    await settle()
    expect(views.Sheet.onDrop).toHaveBeenCalledWith('/p/b_green.png')
    expect(views.Sheet.onDrop).not.toHaveBeenCalledWith('/l/link.png')
  })
})

describe('remembering the sheet size', () => {
  const resized = async () => {
    fake.emit('window:resized', { width: 1, height: 1 })
    await settle()
  }

  beforeEach(async () => {
    fake.answers.disk_read = settingsFile('[sheet]\nwidth = 900\nheight = 600\nmaximized = false\n')
    await makeShell().start()
  })

  it('records the rounded frame of a normal sheet window', async () => {
    await resized()
    expect(settingsStore.sheet).toMatchObject({ width: 1000, height: 701, maximized: false })
  })

  it('records a maximized window and keeps the size it had before', async () => {
    fake.answers['window.states'] = { visible: true, minimized: false, maximized: true, fullscreen: false }
    await resized()
    expect(settingsStore.sheet).toMatchObject({ width: 900, height: 600, maximized: true })
    expect(lastHandedDown()).toMatch(/^maximized += true/m)
  })

  it.each([
    ['in the Table view', async () => shell.showView('Table')],
    ['in full screen', async () => shell.viewEvents.fullscreen()],
    ['while minimized', async () => {
      fake.answers['window.states'] = { visible: true, minimized: true, maximized: false, fullscreen: false }
    }],
    ['while hidden', async () => {
      fake.answers['window.states'] = { visible: false, minimized: false, maximized: false, fullscreen: false }
    }],
  ])('leaves the size alone %s', async (_, setUp) => {
    await setUp()
    await resized()
    expect(settingsStore.sheet).toMatchObject({ width: 900, height: 600, maximized: false })
  })
})
