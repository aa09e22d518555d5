import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

// A fake core: every command is recorded; media_read answers from
// `properties`, the others from `answers` (a function may throw, and a
// property may be a function giving the answer).
const core = vi.hoisted(() => ({ calls: [], answers: {}, properties: {}, listeners: {}, lines: [] }))
vi.mock('../../bridge.js', () => ({
  invoke: async (name, args) => {
    core.calls.push([name, args])
    if (name === 'media_read') {
      const value = core.properties[args.name]
      return typeof value === 'function' ? value() : value ?? ''
    }
    const answer = core.answers[name]
    return typeof answer === 'function' ? answer(args) : answer ?? null
  },
  listen: (event, handler) => {
    core.listeners[event] = handler
    return () => { delete core.listeners[event] }
  },
  knownFolder: async (name) => (name === 'Pictures' ? '/home/me/Pictures' : ''),
  windowStartDragging: async () => { core.calls.push(['start dragging']) },
}))
vi.mock('../../lib/log.js', () => ({
  logLine: (text) => core.lines.push(text),
  logFailure: (context, failure) => core.lines.push(`${context}: ${failure}`),
}))
vi.mock('../../folders/model.js', () => ({ currentFolder: { value: '' } }))

const { audioPanel } = await import('./audio_panel.js')

const options = [
  ['audio-fallback-to-null', 'yes'], ['keepaspect', 'no'], ['audio-display', 'no'], ['keep-open', 'yes'], ['hwdec', 'auto-safe'],
]

// What the component would hand in: a panel of `size` css pixels with the
// video box at `box`, whose size is the one the panel gave it.
function fakeView({ width = 1000, height = 700, ratio = 1 } = {}) {
  const view = { size: { width, height }, ratioValue: ratio, box: { left: 10, top: 10 }, emitted: [], painted: [], watchers: [] }
  Object.assign(view, {
    onPage: () => true,
    panelSize: () => view.size,
    hasBox: () => view.panel.state.hasVideo,
    boxRect: () => ({ ...view.box, width: view.panel.state.box.width, height: view.panel.state.box.height }),
    ratio: () => view.ratioValue,
    update: () => Promise.resolve(),
    watchSize: (changed) => {
      view.watchers.push(changed)
      return () => { view.watchers = view.watchers.filter((w) => w !== changed) }
    },
    clearStill: () => view.painted.push('cleared'),
    paint: (frame) => view.painted.push(frame),
    emit: (name) => view.emitted.push(name),
  })
  view.panel = audioPanel(view)
  return view
}

const named = (name) => core.calls.filter(([n]) => n === name).map(([, args]) => args)
const sent = () => named('media_send').map(({ args }) => args)
const places = () => named('window_video_place')
const playing = (w = '640', h = '360') => Object.assign(core.properties, {
  'time-pos': '1.5', duration: '5', pause: 'no', dwidth: w, dheight: h, width: w, height: h,
  'video-out-params/rotate': '0', 'video-params/rotate': '0',
})

beforeEach(() => {
  vi.useFakeTimers()
  globalThis.requestAnimationFrame = (done) => setTimeout(() => done(performance.now()), 16)
  Object.assign(core, { calls: [], answers: { window_video_make: '77', media_version: { mpv: 'mpv 0.35.1', api: '2.1', ffmpeg: '5.1.8' } }, properties: {}, listeners: {}, lines: [] })
})
afterEach(() => {
  vi.useRealTimers()
})

async function started(view) {
  view.panel.start()
  await view.panel.started
  await vi.advanceTimersByTimeAsync(0)
}

describe('the start', () => {
  it('makes the child window hidden, then the player with the option list in order', async () => {
    const view = fakeView({ ratio: 2 })
    await started(view)
    expect(core.calls.map(([name]) => name)).toEqual(['media_version', 'window_video_make', 'window_video_place', 'media_start'])
    expect(named('window_video_make')).toEqual([{ x: 0, y: 0, width: 2, height: 2 }])
    expect(places()).toEqual([{ x: 0, y: 0, width: 0, height: 0 }])
    expect(named('media_start')).toEqual([{ options: [...options, ['vid', 'auto'], ['wid', '77']] }])
    expect(view.panel.state.versions).toBe('mpv 0.35.1, client api 2.1, FFmpeg 5.1.8')
    expect(core.lines).toContainEqual(expect.stringMatching(/^audio: player started in \d+ ms$/))
    expect(core.listeners['video-mouse']).toBeTypeOf('function')
  })

  it('plays without video when the child window has no handle', async () => {
    core.answers.window_video_make = ''
    await started(fakeView())
    expect(named('media_start')).toEqual([{ options: [...options, ['vid', 'no']] }])
  })

  it('a failed start records it, settles, and leaves the panel without polling', async () => {
    core.answers.media_start = () => { throw 'mpv_initialize: error running command' }
    core.answers.media_version = () => { throw 'mpv_create answered null' }
    const view = fakeView()
    await started(view)
    await vi.advanceTimersByTimeAsync(2000)
    expect(named('media_read')).toEqual([])
    expect(view.panel.state.failures).toBe(
      'asking the library its version: mpv_create answered null\nstarting the player: mpv_initialize: error running command')
    expect(core.lines).toContain('audio: starting the player: mpv_initialize: error running command')
  })
})

describe('the poll', () => {
  it('reads the playback every 500 ms, shows it, and logs what plays once per file', async () => {
    const view = fakeView()
    await started(view)
    await vi.advanceTimersByTimeAsync(499)
    expect(named('media_read')).toEqual([])
    view.panel.state.path = '/clips/a.mp4'
    playing()
    Object.assign(core.properties, { 'hwdec-current': '', 'vo-configured': 'yes', 'frame-drop-count': '', 'video-params/pixelformat': 'yuv420p', pause: 'yes' })
    await vi.advanceTimersByTimeAsync(1)
    expect(named('media_read').slice(0, 3)).toEqual([{ name: 'time-pos' }, { name: 'duration' }, { name: 'pause' }])
    expect(view.panel.state.timeText).toBe('0\'01"500 / 0\'05"000')
    expect(view.panel.state.paused).toBe('yes')
    await vi.advanceTimersByTimeAsync(1000)
    expect(core.lines.filter((line) => line.startsWith('audio: playing'))).toEqual([
      'audio: playing /clips/a.mp4: 0\'05"000 long, video yuv420p, hwdec none, vo configured yes, 0 frames dropped',
    ])
  })

  it('says once that there is no sound device when the player plays to the null output', async () => {
    const view = fakeView()
    await started(view)
    view.panel.state.path = '/clips/a.mp3'
    playing()
    core.properties['current-ao'] = 'null'
    await vi.advanceTimersByTimeAsync(1000)
    view.panel.state.path = '/clips/b.mp3'
    await vi.advanceTimersByTimeAsync(1000)
    expect(core.lines.filter((line) => line.startsWith('audio: playing /clips/'))).toHaveLength(2)
    const said = 'playing the sound: no sound device could be opened, so the sound goes nowhere'
    expect(view.panel.state.failures).toBe(said)
    expect(core.lines.filter((line) => line === `audio: ${said}`)).toHaveLength(1)
  })

  it.each([['a sound device', 'pulse'], ['a file without sound', '']])('says nothing of the sound with %s', async (_, output) => {
    const view = fakeView()
    await started(view)
    view.panel.state.path = '/clips/a.mp4'
    playing()
    core.properties['current-ao'] = output
    await vi.advanceTimersByTimeAsync(1000)
    expect(core.lines.filter((line) => line.startsWith('audio: playing /clips/'))).toHaveLength(1)
    expect(view.panel.state.failures).toBe('')
  })

  it('the first poll that fails stops the polling', async () => {
    const view = fakeView()
    await started(view)
    core.answers.media_read = undefined
    core.properties = new Proxy({}, { get: () => { throw 'this window has no player' } })
    await vi.advanceTimersByTimeAsync(2000)
    expect(named('media_read').length).toBeLessThanOrEqual(3)
    expect(view.panel.state.failures).toBe('reading the player: this window has no player')
  })

  it('hides the child window again when the video size goes', async () => {
    const view = fakeView()
    await started(view)
    playing()
    await vi.advanceTimersByTimeAsync(500)
    expect(view.panel.state.hasVideo).toBe(true)
    core.properties.dwidth = ''
    await vi.advanceTimersByTimeAsync(500)
    expect(view.panel.state.hasVideo).toBe(false)
    expect(places().at(-1)).toEqual({ x: 0, y: 0, width: 0, height: 0 })
    expect(view.panel.state.filePixels).toBe('—')
    expect(core.lines).toContain('audio: video hidden, no video to show')
  })
})

describe('placing the video', () => {
  it('a wide video, a size too big, then a larger window that gives it that', async () => {
    const view = fakeView({ ratio: 1.5 })
    await started(view)
    playing()
    await vi.advanceTimersByTimeAsync(500)
    // Fitted below the text: the room is 1470 x 765 backing pixels.
    expect(places().at(-1)).toEqual({ x: 15, y: 15, width: 1360, height: 765 })
    expect(view.panel.state.filePixels).toBe('640 × 360')
    expect(core.lines).toContain('audio: video placed at 15,15 1360x765 backing pixels, the box 10,10 906.6666666666666x510 css'
      + ' at 1.5 backing per css, for a video showing 640x360, Fit')

    await view.panel.chooseSize('CSS', 'Two')
    expect(view.panel.state.tooBig).toBe('CSS Two would take 1920 × 1080 backing pixels and the room has 1470 × 765,'
      + ' so the video shows fitted until the window gives it that')
    // The same placement is not sent twice.
    expect(places()).toHaveLength(2)
    expect(view.panel.state.cssText).toBe('906.67 × 510')

    view.size = { width: 2000, height: 1300 }
    view.watchers.forEach((changed) => changed())
    await vi.advanceTimersByTimeAsync(0)
    expect(view.panel.state.tooBig).toBe('')
    expect(places().at(-1)).toEqual({ x: 15, y: 15, width: 1920, height: 1080 })
    expect(view.panel.state.cssText).toBe('1280 × 720')
    expect(core.lines.at(-1)).toMatch(/for a video showing 640x360, CSS Two$/)
  })

  it('a tall video stands beside the text', async () => {
    const view = fakeView()
    await started(view)
    playing('360', '640')
    await vi.advanceTimersByTimeAsync(500)
    expect(view.panel.state.tall).toBe(true)
    expect(places().at(-1)).toEqual({ x: 10, y: 10, width: 383, height: 680 })
    expect(core.lines.at(-1)).toMatch(/showing 360x640, tall, Fit$/)
  })

  it('nothing happens while the panel is off the page', async () => {
    const view = fakeView()
    await started(view)
    view.onPage = () => false
    playing()
    await vi.advanceTimersByTimeAsync(500)
    expect(places()).toHaveLength(1)
  })
})

describe('playing', () => {
  it('returns the shape to the file\'s before it loads', async () => {
    const view = fakeView()
    await started(view)
    playing()
    await vi.advanceTimersByTimeAsync(500)
    const shaped = view.panel.shape(true)
    await vi.advanceTimersByTimeAsync(5100) // the size stays: the wait runs out
    await shaped
    expect(view.panel.state.square).toBe(true)
    core.calls = []
    await view.panel.onDrop('/clips/b.mkv')
    expect(sent()).toEqual([['set', 'video-aspect-method', 'container'], ['loadfile', '/clips/b.mkv'], ['set', 'pause', 'no']])
    expect(view.panel.state.square).toBe(false)
    // Reset hid the video before the load.
    expect(core.calls.findIndex(([n]) => n === 'window_video_place')).toBeLessThan(core.calls.findIndex(([n]) => n === 'media_send'))
    expect(core.lines).toContainEqual(expect.stringMatching(/^audio: loadfile answered in \d+ ms, \/clips\/b\.mkv$/))
  })

  it('waits for the video size after a load, for at most 5 s', async () => {
    const view = fakeView()
    await started(view)
    await view.panel.onDrop('/clips/b.mkv')
    const measures = () => named('media_read').filter(({ name }) => name === 'dwidth').length
    await vi.advanceTimersByTimeAsync(400)
    const early = measures()
    expect(early).toBeGreaterThan(10) // once a frame
    playing()
    await vi.advanceTimersByTimeAsync(40)
    expect(view.panel.state.hasVideo).toBe(true)
    core.properties.dwidth = ''
    await vi.advanceTimersByTimeAsync(10000)
    expect(measures() - early).toBeLessThan(40) // the polls, no frames
  })

  it('Play and Stop do nothing without a file; a failed load is recorded', async () => {
    const view = fakeView()
    await started(view)
    await view.panel.play()
    expect(sent()).toEqual([])
    core.answers.media_send = () => { throw 'mpv_command loadfile: invalid parameter' }
    await view.panel.onDrop('/clips/x')
    expect(view.panel.state.failures).toBe('loading a file /clips/x: mpv_command loadfile: invalid parameter')
  })

  it('the shape buttons send the aspect method and log the shape', async () => {
    const view = fakeView()
    await started(view)
    const shaped = [view.panel.shape(true), view.panel.shape(false)]
    await vi.advanceTimersByTimeAsync(5100)
    await Promise.all(shaped)
    expect(sent()).toEqual([['set', 'video-aspect-method', 'ignore'], ['set', 'video-aspect-method', 'container']])
    expect(core.lines).toEqual(expect.arrayContaining(['audio: shape square', 'audio: shape as the file says']))
  })
})

describe('a load the library gives up on', () => {
  // What the player reads from the moment loadfile answers, by path.
  const loading = (path) => Object.assign(core.properties, {
    'idle-active': 'no', 'playlist-pos': '0', 'playlist/0/filename': path, 'playlist-playing-pos': '-1',
  })
  const givenUp = (path) => Object.assign(core.properties, {
    'idle-active': 'yes', 'playlist-pos': '-1', 'playlist/0/filename': path, 'playlist-playing-pos': '-1',
  })
  const watches = () => named('media_read').filter(({ name }) => name === 'idle-active').length

  it.each([
    ['with the probe\'s reason', () => { throw 'the media library could not open it: loading failed' },
      'loading a file /clips/x.avi: the media library could not open it: loading failed'],
    ['as one the player could not play when the probe opens it', { duration: '5', format: 'avi', tracks: '[]' },
      'loading a file /clips/x.avi: the media library could not play it'],
  ])('is named %s, once', async (_, probe, line) => {
    const view = fakeView()
    await started(view)
    core.answers.media_probe = probe
    loading('/clips/x.avi')
    await view.panel.onDrop('/clips/x.avi')
    await vi.advanceTimersByTimeAsync(2000)
    expect(named('media_probe')).toEqual([])
    givenUp('/clips/x.avi')
    await vi.advanceTimersByTimeAsync(500)
    expect(named('media_probe')).toEqual([{ path: '/clips/x.avi', seconds: 10 }])
    expect(view.panel.state.failures).toBe(line)
    expect(core.lines).toContain(`audio: ${line}`)
    await vi.advanceTimersByTimeAsync(5000)
    expect(named('media_probe')).toHaveLength(1)
    expect(view.panel.state.path).toBe('')
  })

  it('a good file says nothing, however long it takes to start, and is watched no more once it plays', async () => {
    const view = fakeView()
    await started(view)
    // The last file's time still reads until the new one begins.
    Object.assign(core.properties, { 'time-pos': '4.9', path: '/clips/a.mp4' })
    loading('/clips/b.mp4')
    await view.panel.onDrop('/clips/b.mp4')
    await vi.advanceTimersByTimeAsync(60000)
    Object.assign(core.properties, { 'playlist-playing-pos': '0', 'time-pos': '', path: '/clips/b.mp4' })
    await vi.advanceTimersByTimeAsync(2000)
    expect(watches()).toBeGreaterThan(100)
    core.properties['time-pos'] = '0.02'
    await vi.advanceTimersByTimeAsync(1000)
    const watched = watches()
    await vi.advanceTimersByTimeAsync(5000)
    expect(watches()).toBe(watched)
    expect(named('media_probe')).toEqual([])
    expect(view.panel.state.failures).toBe('')
  })

  it('a second drop while the first still loads: the second is the one watched, and a reason for the first that comes after it is not shown', async () => {
    const view = fakeView()
    await started(view)
    let reasonForA
    core.answers.media_probe = ({ path }) => {
      if (path === '/clips/a.avi') return new Promise((_, refuse) => { reasonForA = refuse })
      throw 'the media library could not open it: loading failed'
    }
    loading('/clips/a.avi')
    await view.panel.onDrop('/clips/a.avi')
    await vi.advanceTimersByTimeAsync(500)
    givenUp('/clips/a.avi')
    await vi.advanceTimersByTimeAsync(500)
    expect(named('media_probe')).toEqual([{ path: '/clips/a.avi', seconds: 10 }])

    loading('/clips/b.avi')
    await view.panel.onDrop('/clips/b.avi')
    reasonForA('the media library could not open it: loading failed')
    await vi.advanceTimersByTimeAsync(1000)
    expect(view.panel.state.failures).toBe('')
    givenUp('/clips/b.avi')
    await vi.advanceTimersByTimeAsync(1000)
    expect(named('media_probe').map(({ path }) => path)).toEqual(['/clips/a.avi', '/clips/b.avi'])
    expect(view.panel.state.failures).toBe('loading a file /clips/b.avi: the media library could not open it: loading failed')
  })

  // After a good sound, a link to a FIFO showed the sound's time under its
  // own name, and the log said it played.
  it('a file refused before the player sees it leaves the panel\'s file, its time and the log as they were', async () => {
    const view = fakeView()
    await started(view)
    const refusal = 'media_send: loadfile takes a regular file, not the FIFO "/clips/pipe.srt"'
    core.answers.media_send = ({ args }) => {
      if (args[1] === '/clips/pipe.srt') throw refusal
      return null
    }
    playing()
    Object.assign(core.properties, { 'playlist-playing-pos': '0', pause: 'yes', duration: '3.03', 'time-pos': '3' })
    await view.panel.onDrop('/clips/a.mp3')
    await vi.advanceTimersByTimeAsync(1000)
    expect(view.panel.state.path).toBe('/clips/a.mp3')
    const shown = { path: '/clips/a.mp3', timeText: '0\'03"000 / 0\'03"030', paused: 'yes' }
    expect(view.panel.state).toMatchObject(shown)

    await view.panel.onDrop('/clips/pipe.srt')
    await vi.advanceTimersByTimeAsync(2000)
    expect(view.panel.state).toMatchObject(shown)
    expect(view.panel.state.failures).toBe(`loading a file /clips/pipe.srt: ${refusal}`)
    expect(core.lines.filter((line) => line.startsWith('audio: playing'))).toEqual([
      expect.stringMatching(/^audio: playing \/clips\/a\.mp3: /),
    ])
  })

  it('a file the library refuses never becomes the panel\'s file, and the next that plays does', async () => {
    const view = fakeView()
    await started(view)
    playing()
    core.properties['playlist-playing-pos'] = '0'
    await view.panel.onDrop('/clips/a.mp3')
    await vi.advanceTimersByTimeAsync(1000)
    expect(view.panel.state.path).toBe('/clips/a.mp3')

    // The last file's time still reads for a moment: it is not the new one's.
    loading('/clips/list.mp3')
    await view.panel.onDrop('/clips/list.mp3')
    await vi.advanceTimersByTimeAsync(500)
    expect(view.panel.state).toMatchObject({ path: '/clips/a.mp3', timeText: '' })
    core.answers.media_probe = () => { throw 'the media library could not open it: unrecognized file format' }
    givenUp('/clips/list.mp3')
    core.properties['time-pos'] = ''
    await vi.advanceTimersByTimeAsync(1000)
    expect(view.panel.state).toMatchObject({ path: '/clips/a.mp3', timeText: '' })
    expect(view.panel.state.failures).toBe(
      'loading a file /clips/list.mp3: the media library could not open it: unrecognized file format')

    loading('/clips/b.mp3')
    await view.panel.onDrop('/clips/b.mp3')
    await vi.advanceTimersByTimeAsync(500)
    expect(view.panel.state.path).toBe('/clips/a.mp3')
    Object.assign(core.properties, { 'playlist-playing-pos': '0', 'time-pos': '0.25' })
    await vi.advanceTimersByTimeAsync(1500)
    expect(view.panel.state).toMatchObject({ path: '/clips/b.mp3', timeText: '0\'00"250 / 0\'05"000' })
    expect(core.lines.filter((line) => line.startsWith('audio: playing')).map((line) => line.split(':')[1])).toEqual([
      ' playing /clips/a.mp3', ' playing /clips/b.mp3',
    ])
  })

  it('the poll that first shows a new file\'s time makes it the panel\'s file, though the watch lags', async () => {
    const view = fakeView()
    await started(view)
    loading('/clips/b.mp3')
    core.properties['playlist/0/filename'] = () => new Promise(() => {})
    await view.panel.onDrop('/clips/b.mp3')
    await vi.advanceTimersByTimeAsync(1000)
    expect(view.panel.state).toMatchObject({ path: '', timeText: '' })
    expect(core.lines.filter((line) => line.startsWith('audio: playing'))).toEqual([])

    playing()
    core.properties['playlist-playing-pos'] = '0'
    await vi.advanceTimersByTimeAsync(600)
    expect(view.panel.state).toMatchObject({ path: '/clips/b.mp3', timeText: '0\'01"500 / 0\'05"000' })
    expect(core.lines.filter((line) => line.startsWith('audio: playing'))).toEqual([
      expect.stringMatching(/^audio: playing \/clips\/b\.mp3: /),
    ])
  })

  it('Stop ends a load under way and leaves its file for Play to start again', async () => {
    const view = fakeView()
    await started(view)
    loading('/clips/b.mp4')
    await view.panel.onDrop('/clips/b.mp4')
    await vi.advanceTimersByTimeAsync(500)
    expect(view.panel.state).toMatchObject({ path: '', loading: true })
    await view.panel.stop()
    expect(view.panel.state).toMatchObject({ path: '/clips/b.mp4', loading: false, timeText: '' })
    core.calls = []
    await view.panel.play()
    expect(sent()).toContainEqual(['loadfile', '/clips/b.mp4'])
    expect(view.panel.state.loading).toBe(true)
  })

  it('Stop ends the watch: the emptied playlist is no failure', async () => {
    const view = fakeView()
    await started(view)
    loading('/clips/b.mp4')
    await view.panel.onDrop('/clips/b.mp4')
    await vi.advanceTimersByTimeAsync(500)
    await view.panel.stop()
    givenUp('')
    await vi.advanceTimersByTimeAsync(2000)
    expect(named('media_probe')).toEqual([])
    expect(view.panel.state.failures).toBe('')
  })
})

describe('the mouse', () => {
  it.each([
    ['3 css pixels each way is a click', 3, 3, false],
    ['4 to the right is a drag', 4, 0, true],
    ['4 up is a drag', 0, -4, true],
    ['3 back and 3 down is a click', -3, 3, false],
  ])('%s', async (_, dx, dy, drags) => {
    const view = fakeView()
    await started(view)
    view.panel.state.path = '/clips/a.mp4'
    core.properties.pause = 'yes'
    core.calls = []
    view.panel.mouse.press(100, 100, false, true)
    await view.panel.mouse.move(100 + dx, 100 + dy)
    await view.panel.mouse.release()
    if (drags) {
      expect(core.calls).toEqual([['start dragging']])
      expect(core.lines).toContain('audio: drag on the panel, window follows the pointer')
    } else {
      expect(sent()).toEqual([['cycle', 'pause']])
      expect(core.lines).toContain('audio: click on the video, pause yes')
    }
  })

  it('a click beside the video, on a button or without a file toggles nothing', async () => {
    const view = fakeView()
    await started(view)
    view.panel.state.path = '/clips/a.mp4'
    view.panel.mouse.press(5, 5, false, false)
    await view.panel.mouse.release()
    view.panel.mouse.press(5, 5, true, true)
    await view.panel.mouse.move(50, 50)
    await view.panel.mouse.release()
    view.panel.state.path = ''
    view.panel.mouse.press(5, 5, false, true)
    await view.panel.mouse.release()
    view.panel.state.path = '/clips/a.mp4'
    view.panel.mouse.press(5, 5, false, true)
    view.panel.mouse.leave()
    await view.panel.mouse.release()
    expect(sent()).toEqual([])
    expect(core.calls.filter(([n]) => n === 'start dragging')).toEqual([])
  })

  it('the child window\'s mouse counts in css pixels, and its double click toggles full screen', async () => {
    const view = fakeView({ ratio: 2 })
    await started(view)
    view.panel.state.path = '/clips/a.mp4'
    const mouse = core.listeners['video-mouse']
    mouse({ kind: 'down', x: 200, y: 200 })
    mouse({ kind: 'move', x: 207, y: 200 }) // 3.5 css pixels
    await vi.advanceTimersByTimeAsync(0)
    expect(core.calls.filter(([n]) => n === 'start dragging')).toEqual([])
    mouse({ kind: 'up', x: 207, y: 200 })
    mouse({ kind: 'double', x: 207, y: 200 })
    mouse({ kind: 'up', x: 207, y: 200 })
    await vi.advanceTimersByTimeAsync(0)
    expect(sent()).toEqual([['cycle', 'pause'], ['cycle', 'pause']])
    expect(view.emitted).toEqual(['fullscreen'])
    expect(core.lines).toContain('audio: double click, fullscreen toggles')
    mouse({ kind: 'down', x: 200, y: 200 })
    mouse({ kind: 'move', x: 208, y: 200 })
    await vi.advanceTimersByTimeAsync(0)
    expect(core.calls.filter(([n]) => n === 'start dragging')).toHaveLength(1)
  })

  it('a double click on a button does not toggle full screen', async () => {
    const view = fakeView()
    view.panel.mouse.doubleClick(true)
    expect(view.emitted).toEqual([])
  })
})

describe('keys', () => {
  it.each([
    [{ key: 'a' }, ['sheet']],
    [{ key: 'a', ctrlKey: true }, []],
    [{ key: 'a', metaKey: true }, []],
    [{ key: 'A' }, []],
  ])('%o', (event, emitted) => {
    const view = fakeView()
    view.panel.onKey(event)
    expect(view.emitted).toEqual(emitted)
  })
})

describe('asking a file', () => {
  function frameReply(width, height) {
    const bytes = new Uint8Array(8 + width * height * 4)
    new DataView(bytes.buffer).setUint32(0, width, true)
    new DataView(bytes.buffer).setUint32(4, height, true)
    return bytes.buffer
  }

  it('probes the chosen file, then paints its middle frame', async () => {
    const view = fakeView()
    core.answers.dialog_open = ['/home/me/Pictures/clip.mp4']
    core.answers.media_probe = { duration: '5.000000', format: 'mov,mp4,m4a,3gp,3g2,mj2', tracks: '[{"type":"video","demux-w":640,"demux-h":360,"demux-par":1}]' }
    core.answers.media_frame = frameReply(640, 360)
    await view.panel.ask()
    expect(named('dialog_open')[0].start).toBe('/home/me/Pictures')
    expect(named('media_probe')).toEqual([{ path: '/home/me/Pictures/clip.mp4', seconds: 10 }])
    expect(named('media_frame')).toEqual([{ path: '/home/me/Pictures/clip.mp4', at: 2.5, seconds: 10 }])
    expect(view.panel.state.askedText).toBe('mov,mp4,m4a,3gp,3g2,mj2 · 0\'05"000 · 640 × 360 stored · shows 1.778 to 1')
    expect(view.painted[0]).toBe('cleared')
    expect([view.painted[1].width, view.painted[1].height]).toEqual([640, 360])
    expect(core.lines.at(-1)).toMatch(/^audio: frame answered in \d+ ms, 640x360 at 0'02"500$/)
  })

  it('lets the frame\'s bytes go once it has painted them', async () => {
    const view = fakeView()
    core.answers.dialog_open = ['/home/me/Pictures/clip.mp4']
    core.answers.media_probe = { duration: '5.000000', format: 'mov,mp4,m4a,3gp,3g2,mj2', tracks: '[{"type":"video","demux-w":640,"demux-h":360,"demux-par":1}]' }
    const reply = frameReply(640, 360)
    reply.transfer = (length) => view.painted.push(['transfer', length])
    core.answers.media_frame = reply
    await view.panel.ask()
    expect(view.painted.map((entry) => entry.width ?? entry)).toEqual(['cleared', 640, ['transfer', 0]])
  })

  it('a file with an empty track list says so and paints nothing', async () => {
    const view = fakeView()
    core.answers.dialog_open = ['/sounds/a.wav']
    core.answers.media_probe = { duration: '', format: 'wav', tracks: '' }
    await view.panel.ask()
    expect(view.panel.state.askedText).toBe('wav · no running time · no video')
    expect(named('media_frame')).toEqual([])
    expect(view.painted).toEqual(['cleared'])
  })

  it('shows a failure as its answer, and not among the failures', async () => {
    const view = fakeView()
    core.answers.dialog_open = ['/sounds/missing.wav']
    core.answers.media_probe = () => { throw 'the media library could not open it: loading failed' }
    await view.panel.ask()
    expect(view.panel.state.askedText).toBe('the media library could not open it: loading failed')
    expect(view.panel.state.failures).toBe('')
    expect(core.lines).toContain('audio: asking a file: the media library could not open it: loading failed')
  })

  it('a cancelled box changes nothing', async () => {
    const view = fakeView()
    core.answers.dialog_open = []
    await view.panel.ask()
    expect(view.panel.state.askedPath).toBe('')
    expect(named('media_probe')).toEqual([])
  })
})

describe('the end of the view', () => {
  it('stops polling and listening, stops the player, then drops the child window', async () => {
    const view = fakeView()
    await started(view)
    core.calls = []
    await view.panel.end()
    expect(core.calls.map(([name]) => name)).toEqual(['media_stop', 'window_video_drop'])
    expect(core.listeners['video-mouse']).toBeUndefined()
    expect(view.watchers).toEqual([])
    await vi.advanceTimersByTimeAsync(2000)
    expect(named('media_read')).toEqual([])
  })

  it('drops the child window even when stopping the player fails', async () => {
    const view = fakeView()
    await started(view)
    core.answers.media_stop = () => { throw 'the player has been stopped' }
    await view.panel.end()
    expect(named('window_video_drop')).toHaveLength(1)
    expect(view.panel.state.failures).toBe('stopping the player: the player has been stopped')
  })

  it('a start still under way finishes first and makes no player', async () => {
    let made
    core.answers.window_video_make = () => new Promise((resolve) => { made = resolve })
    const view = fakeView()
    view.panel.start()
    await vi.advanceTimersByTimeAsync(0)
    const ending = view.panel.end()
    made('77')
    await ending
    expect(core.calls.map(([name]) => name)).toEqual(['media_version', 'window_video_make', 'window_video_place', 'media_stop', 'window_video_drop'])
    expect(view.watchers).toEqual([])
  })
})
