// The audio panel's player: it owns the window's media player while the view
// is on screen, polls where the playback stands, says why a file does not
// load, places the video child window over the panel's video box, asks a
// file for its running time and shape, and turns the mouse into drags,
// clicks and double clicks. Every step goes to the page log with its timing.
//
// The component hands in what only the page knows (`view`): the panel's and
// the video box's places, the device pixel ratio, the UI framework's next
// update, a watcher of the panel's size, the still canvas and the events.

import { reactive } from 'vue'
import { listen, windowStartDragging } from '../../bridge.js'
import { currentFolder } from '../../folders/model.js'
import { picturesFolder } from '../../lib/known_folders.js'
import { logFailure, logLine } from '../../lib/log.js'
import { dialogOpen } from '../../lib/machine.js'
import { nextFrame, pagePath, shownPath } from '../../lib/platform.js'
import { productName } from '../../lib/product.js'
import { windowVideoDrop, windowVideoPlace } from '../../window/window_commands.js'
import {
  mediaFrame, mediaProbe, mediaRead, mediaSend, mediaStart, mediaStop, mediaVersion, playerOptions, videoSurfaceMake,
} from './media.js'
import {
  filePixelsText, measureReading, measuredProperties, placementText, sameReading, videoPlacement,
} from './place.js'
import { probeText, probeTracks, secondsClock, videoTrack } from './probe_text.js'
import { loadFailed, loadProperties, playedNothing } from './load_watch.js'
import { isDrag } from '../../lib/press.js'

export const audioTexts = {
  heading: `${productName} Audio`,
  askingLibrary: 'Asking the library…',
  noPath: 'Drop a file anywhere on the page',
  askIdle: 'Asks a file its running time and shape, then shows its middle frame',
  asking: 'Asking…',
}

// Said once in the panel when the player has fallen back to the null output
// (the page asks for that fallback rather than a failed start).
export const noSoundDevice = ['playing the sound', 'no sound device could be opened, so the sound goes nowhere']

export const pollPeriod = 500
export const sizeWait = 5000
export const jobSeconds = 10 // the probe's and the frame's deadline

const hidden = { x: 0, y: 0, width: 0, height: 0 }
const errorText = (failure) => (failure instanceof Error ? failure.message : String(failure))
const since = (began) => Math.round(performance.now() - began)
const delay = (milliseconds) => new Promise((resolve) => { setTimeout(resolve, milliseconds) })
const orText = (text, instead) => (text === '' ? instead : text)

export function audioPanel(view) {
  const state = reactive({
    versions: '',
    failures: '',
    path: '',
    loading: false, // a load is under way: Stop may end it
    timeText: '',
    paused: '',
    square: false,
    size: { unit: 'Fit', step: '' },
    tall: false,
    tooBig: '',
    cssText: '—',
    backingText: '—',
    filePixels: '—',
    hasVideo: false,
    askedPath: '',
    askedText: '',
    box: { width: 0, height: 0 }, // the video box in css pixels
  })

  let shown // {w, h}: the video as the library shows it, turned
  let params // {w, h, turn}: the file's video
  let placed = ''
  let generation = 0
  let press // {x, y, onVideo}
  let polling
  let reported = '' // the path whose playback was last logged
  let soundless = false // the null output has been named
  let asks = 0
  let loads = 0 // counts loads; a newer one, Stop or the end of the view ends the watch of the one before
  // {path, load}: the file loadfile has answered for that does not play yet.
  // It becomes the panel's file once it plays, and a refused one never does.
  // Until then no time is shown, as the last file's may still read a moment.
  let pending
  let ended = false
  let stopWatching = () => {}
  let stopListening = () => {}
  let starting = Promise.resolve()
  let settle
  const started = new Promise((resolve) => { settle = resolve })

  // What was being done when a load failed, naming the file.
  const loading = (path) => `loading a file ${shownPath(path)}`

  function failure(what, error) {
    state.failures += `${state.failures === '' ? '' : '\n'}${what}: ${errorText(error)}`
    logFailure(`audio: ${what}`, error)
  }

  function start() {
    starting = run().finally(settle)
    return starting

    async function run() {
      mediaVersion().then(
        ({ mpv, api, ffmpeg }) => { state.versions = `${mpv}, client api ${api}, FFmpeg ${ffmpeg}` },
        (error) => failure('asking the library its version', error),
      )
      await view.update()
      if (ended) return
      try {
        stopListening = listen('video-mouse', videoMouse)
        const made = await videoSurfaceMake({ x: 0, y: 0, width: 1, height: 1 }, view.ratio())
        const handle = typeof made === 'string' ? made : ''
        await windowVideoPlace(hidden)
        placed = 'hidden'
        if (ended) return
        const began = performance.now()
        await mediaStart(playerOptions(handle))
        logLine(`audio: player started in ${since(began)} ms`)
        if (ended) return
        stopWatching = view.watchSize(() => placeGuarded())
        polling = setInterval(poll, pollPeriod)
      } catch (error) {
        failure('starting the player', error)
      }
    }
  }

  function stopPolling() {
    clearInterval(polling)
    polling = undefined
  }

  async function poll() {
    try {
      // In turn: once the playlist's file is the one playing, a time is its
      // own and no longer the last file's.
      const loading = pending
      const begun = loading !== undefined && (await mediaRead('playlist-playing-pos')) === '0'
      const [position, duration, pause] = await Promise.all(['time-pos', 'duration', 'pause'].map(mediaRead))
      if (begun && position !== '') endLoad(loading.load, true)
      state.timeText = position !== '' && !pending ? `${secondsClock(position)} / ${secondsClock(duration)}` : ''
      state.paused = pause
      if (!(await measure()) && shown) await reset()
      if (position !== '' && !pending && state.path !== reported) {
        reported = state.path
        const path = state.path
        const [format, hwdec, configured, dropped, output] = await Promise.all(
          ['video-params/pixelformat', 'hwdec-current', 'vo-configured', 'frame-drop-count', 'current-ao'].map(mediaRead),
        )
        logLine(`audio: playing ${path}: ${secondsClock(duration)} long, video ${orText(format, 'none')}, `
          + `hwdec ${orText(hwdec, 'none')}, vo configured ${orText(configured, 'no')}, ${orText(dropped, '0')} frames dropped`)
        if (output === 'null' && !soundless) {
          soundless = true
          failure(...noSoundDevice)
        }
      }
    } catch (error) {
      // Polls overlap; the first to fail stops them all.
      if (polling === undefined) return
      stopPolling()
      failure('reading the player', error)
    }
  }

  // Answers whether the library reports a display size; a new one moves the
  // video.
  async function measure() {
    const reading = measureReading(await Promise.all(measuredProperties.map(mediaRead)))
    if (!reading) return false
    if (!shown || !params || !sameReading(reading, { shown, params })) {
      shown = reading.shown
      params = reading.params
      await placeGuarded()
    }
    return true
  }

  async function reset() {
    shown = undefined
    params = undefined
    await placeGuarded()
  }

  // Measures each frame until the library shows a size other than
  // `previous`, for at most 5 s; a newer wait or the end of the view ends it.
  async function waitForSize(previous) {
    generation += 1
    const mine = generation
    const until = performance.now() + sizeWait
    while (performance.now() < until && mine === generation) {
      await measure()
      if (shown && (!previous || shown.w !== previous.w || shown.h !== previous.h)) return
      await nextFrame()
    }
  }

  async function place() {
    if (!view.onPage()) return
    state.hasVideo = shown !== undefined
    state.tall = state.hasVideo && shown.h > shown.w
    await view.update()
    state.tooBig = ''
    state.filePixels = filePixelsText(shown, params)
    if (!shown || !view.hasBox()) {
      state.cssText = '—'
      state.backingText = '—'
      if (placed === 'hidden') return
      placed = 'hidden'
      await windowVideoPlace(hidden)
      logLine('audio: video hidden, no video to show')
      return
    }
    const ratio = view.ratio()
    const showing = shown
    const fit = videoPlacement(showing, view.panelSize(), ratio, state.size)
    state.tooBig = fit.tooBig
    state.box = { width: fit.css.x, height: fit.css.y }
    state.cssText = fit.cssText
    state.backingText = fit.backingText
    await view.update()
    if (!view.hasBox()) return
    const box = view.boxRect()
    const where = { x: Math.round(box.left * ratio), y: Math.round(box.top * ratio), width: fit.backing.x, height: fit.backing.y }
    const text = placementText(where)
    if (text === placed) return
    placed = text
    await windowVideoPlace(where)
    const { unit, step } = state.size
    logLine(`audio: video placed at ${text} backing pixels, the box ${box.left},${box.top} ${box.width}x${box.height} css`
      + ` at ${ratio} backing per css, for a video showing ${showing.w}x${showing.h}${fit.tall ? ', tall' : ''},`
      + ` ${unit}${step ? ` ${step}` : ''}${fit.tooBig ? ' too big, so fitted' : ''}${state.square ? ', square' : ''}`)
  }

  const placeGuarded = () => place().catch((error) => failure('placing the video', error))

  // Loads `path` (the panel's file for the Play button); the panel's file
  // stays as it was until the new one plays.
  async function play(path = state.path) {
    if (path === '') return
    let load
    const current = () => load === loads && !ended
    try {
      await reset()
      if (state.square) {
        await mediaSend(['set', 'video-aspect-method', 'container'])
        state.square = false
      }
      const began = performance.now()
      await mediaSend(['loadfile', path])
      // A file refused before the player saw it leaves the load under way,
      // and its watch, as they were.
      loads += 1
      load = loads
      pending = { path, load }
      state.loading = true
      await mediaSend(['set', 'pause', 'no'])
      logLine(`audio: loadfile answered in ${since(began)} ms, ${path}`)
    } catch (error) {
      endLoad(load, false)
      failure(loading(path), error)
      return
    }
    waitForSize(undefined).catch((error) => failure(loading(path), error))
    watchLoad(path, current).then(
      (plays) => endLoad(load, plays),
      (error) => {
        if (!current()) return
        endLoad(load, false)
        failure(loading(path), error)
      },
    )
  }

  // Ends the load under way when it is this one: a file that plays becomes
  // the panel's file.
  function endLoad(load, plays) {
    if (pending?.load !== load) return
    if (plays) state.path = pending.path
    pending = undefined
    state.loading = false
  }

  // Watches a load that loadfile has answered until the file plays (true) or
  // the library gives up on it (false). The player tells no reason, so the
  // probe of the same file gives the library's.
  async function watchLoad(path, current) {
    while (current()) {
      const reading = await Promise.all(loadProperties.map(mediaRead))
      if (!current()) return false
      if (loadFailed(reading, path)) {
        const reason = await mediaProbe(path, jobSeconds).then(() => playedNothing, (error) => error)
        if (current()) failure(loading(path), reason)
        return false
      }
      // In turn: once the playlist's file is the one playing, a time is its
      // own and no longer the last file's.
      if ((await mediaRead('playlist-playing-pos')) === '0' && (await mediaRead('time-pos')) !== '') return true
      await delay(pollPeriod)
    }
    return false
  }

  const onDrop = (path) => play(path)

  // A load under way that Stop ends leaves its file the panel's, for Play to
  // start again.
  async function stop() {
    loads += 1
    if (pending) state.path = pending.path
    pending = undefined
    state.loading = false
    try {
      await mediaSend(['stop'])
      await reset()
    } catch (error) {
      failure('stopping', error)
    }
  }

  async function shape(square) {
    try {
      await mediaSend(['set', 'video-aspect-method', square ? 'ignore' : 'container'])
      state.square = square
      logLine(square ? 'audio: shape square' : 'audio: shape as the file says')
      await waitForSize(shown)
    } catch (error) {
      failure('changing the shape', error)
    }
  }

  function chooseSize(unit, step = '') {
    state.size = { unit, step }
    return placeGuarded()
  }

  async function ask() {
    asks += 1
    const mine = asks
    const current = () => mine === asks && !ended
    try {
      const [chosen] = await dialogOpen({ start: currentFolder.value || (await picturesFolder()) })
      if (chosen === undefined || !current()) return
      const path = pagePath(chosen)
      state.askedPath = path
      state.askedText = audioTexts.asking
      view.clearStill()
      const began = performance.now()
      const probe = await mediaProbe(path, jobSeconds)
      const track = videoTrack(probeTracks(probe.tracks))
      const duration = Number(probe.duration) || 0
      if (!current()) return
      state.askedText = probeText(probe.format, duration, track)
      logLine(`audio: probe answered in ${since(began)} ms, ${path}: ${state.askedText}`)
      if (!track) return
      const frameBegan = performance.now()
      const frame = await mediaFrame(path, duration / 2, jobSeconds)
      if (!current()) return
      logLine(`audio: frame answered in ${since(frameBegan)} ms, ${frame.width}x${frame.height} at ${secondsClock(duration / 2)}`)
      view.paint(frame)
      // The canvas has the frame now: the reply's bytes (33 MB for a 4K
      // frame) go at once, not at the script engine's next collection, which
      // can be long in coming on a page that sits idle.
      frame.pixels.buffer.transfer?.(0)
    } catch (error) {
      if (!current()) return
      state.askedText = errorText(error)
      logFailure('audio: asking a file', error)
    }
  }

  // The mouse: a press that moves 4 css pixels becomes a drag of the
  // window; a press and release on the video toggles pause.
  function pressAt(x, y, onButton, onVideo) {
    press = onButton ? undefined : { x, y, onVideo }
  }

  async function moveTo(x, y) {
    if (!press || !isDrag(press, x, y)) return
    press = undefined
    logLine('audio: drag on the panel, window follows the pointer')
    try {
      await windowStartDragging()
    } catch (error) {
      failure('dragging the window', error)
    }
  }

  async function release() {
    const was = press
    press = undefined
    if (!was?.onVideo || state.path === '') return
    try {
      await mediaSend(['cycle', 'pause'])
      const pause = await mediaRead('pause')
      logLine(`audio: click on the video, pause ${pause}`)
    } catch (error) {
      failure('toggling pause', error)
    }
  }

  function doubleClick(onButton) {
    if (onButton) return
    logLine('audio: double click, fullscreen toggles')
    view.emit('fullscreen')
  }

  const leave = () => { press = undefined }

  // The child window covers the video box, so its mouse comes as events in
  // backing pixels of the child window.
  function videoMouse({ kind, x, y }) {
    const ratio = view.ratio()
    const at = [x / ratio, y / ratio]
    if (kind === 'down') {
      pressAt(...at, false, true)
    } else if (kind === 'move') {
      moveTo(...at)
    } else if (kind === 'double') {
      pressAt(...at, false, true)
      doubleClick(false)
    } else {
      release()
    }
  }

  function onKey(event) {
    if (event.key === 'a' && !event.ctrlKey && !event.metaKey) view.emit('sheet')
  }

  // The end of the view. A start still under way finishes first, so that no
  // player or child window outlives the view.
  async function end() {
    ended = true
    stopPolling()
    generation += 1
    stopWatching()
    stopListening()
    await starting
    try {
      await mediaStop()
    } catch (error) {
      failure('stopping the player', error)
    }
    try {
      await windowVideoDrop()
    } catch (error) {
      failure('dropping the video window', error)
    }
  }

  return {
    state,
    started,
    start,
    onDrop,
    onKey,
    play,
    stop,
    shape,
    chooseSize,
    ask,
    mouse: { press: pressAt, move: moveTo, release, doubleClick, leave },
    videoMouse,
    end,
  }
}
