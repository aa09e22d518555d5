// The page's log, kept when the setting log.record is on. Lines are collected
// here and handed down to the core in batches, at most a second after each
// was recorded; the core adds its own lines in between and writes the whole
// file once, at exit. A web process that ends thus takes no more than its
// last second's lines with it, however busy the page was. The log never
// disturbs the page: its own failures go to the console.

import { homeFolder, invoke, listen, windowLabel } from '../bridge.js'
import { closingSteps } from './closing.js'
import { logText } from './log_text.js'
import { joinPath, pagePath } from './platform.js'
import { packageName } from './product.js'
import { tickFormat } from './text.js'

export const logFolderName = `${packageName}-temp`
export const logCap = 5000
// The longest a recorded line waits for its hand-down. A batch goes this
// long after the first line it holds, not after the last: a page recording
// steadily would otherwise hand nothing down until it paused.
export const handDownDelay = 1000
// The core's ask for the pending lines, before a close from outside the page
// (the frame's close button, the window manager, a signal). It asks with or
// without a log: the page's last steps (closing.js) run before it answers.
export const handDownEvent = 'log:hand-down'
const coreTag = 'core----' // the core's own lines begin with this

const capLine = `# stopped at ${logCap} lines, so this run continued past the end of this file`

// The cells of a measurement row: record field, title, width.
const cells = [
  ['what', 'what', 5],
  ['sequence', 'seq', 5],
  ['index', 'index', 6],
  ['direction', 'dir', 4],
  ['hit', 'hit', 8],
  ['store', 'store', 7],
  ['paint', 'paint', 7],
  ['flip', 'flip', 7],
  ['frames', 'frames', 7],
  ['disk', 'disk', 7],
  ['render', 'render', 7],
  ['bytes', 'bytes', 11],
  ['natural', 'natural', 12],
]

// A row is one line of the file whatever its path or note holds: each value
// is written in the log's one-line forms (log_text.js).
const cellText = (value) => (value === undefined || value === null || value === '' ? '-' : logText(value))

// A measurement row: the padded cells (never cut), the path, then two blanks
// and the note when there is one; trailing blanks removed.
export function rowText(fields) {
  let text = cells.map(([field, , width]) => cellText(fields[field]).padEnd(width)).join(' ')
  text += ` ${logText(fields.path ?? '')} `
  if (fields.note !== undefined && fields.note !== null && fields.note !== '') text += ` ${logText(fields.note)}`
  return text.replace(/ +$/, '')
}

const titles = Object.fromEntries([...cells.map(([field, title]) => [field, title]), ['path', 'path']])

function headerLines(run, stamp, notes, label) {
  return [
    `# ${packageName} log, ${logText(label)}, ${logText(run)}, run began ${stamp} utc`,
    ...notes.map((note) => `# ${logText(note)}`),
    `# every line the page and the core chose to keep, roughly in the order they happened, each beginning with the window that recorded it or with ${coreTag} for the core, then the utc time; every other time is in milliseconds`,
    '# a load row: disk is the read, render the decode. A flip row: store is the wait on the cache, zero for an image it already had, and paint is the swap reaching the screen',
    '# a thumb row is one thumbnail the sheet made: hit is its path, native, page or img, or refused with the reason in the note; render is the milliseconds to make it; bytes its canvas; natural its pixels',
    '# a bucket row is one bucket filled: index is how many images, render the milliseconds, bytes the canvases, and the note the count by path',
    '',
    rowText(titles),
  ]
}

// One page's log; `logStart` makes a new one, and an answer from the core for
// an older one is ignored.
let state = { recording: false, started: false, pending: [], count: 0, capped: false, timer: undefined, notes: [], label: '' }

function schedule() {
  if (state.timer !== undefined) return
  const current = state
  current.timer = setTimeout(() => handDown(current), handDownDelay)
}

// `answer`: the core asked and waits for one append, empty when nothing is
// pending, before it lets the window go.
function handDown(current, { answer = false } = {}) {
  clearTimeout(current.timer)
  current.timer = undefined
  const ready = current.recording && current.started && current.pending.length > 0
  if (!ready && !answer) return Promise.resolve()
  const text = ready ? current.pending.join('\n') + '\n' : ''
  if (ready) current.pending = []
  return invoke('log_append', { text }).catch((failure) => console.error('log, handing down:', failure))
}

// One listener a page, for whichever log it keeps at the time, and for none.
let listening = false

function answerTheCore() {
  if (listening) return
  try {
    listen(handDownEvent, () => {
      closingSteps()
      return handDown(state, { answer: true })
    })
    listening = true
  } catch (failure) {
    console.error('log, listening:', failure)
  }
}

// Hands the pending lines down now, without waiting for the timer: called
// before the page closes its own window, so that the lines of its last
// moments reach the file. Settles once the core has them (never fails).
export function logHandDownNow() {
  return handDown(state)
}

// Starts this page's log: {label: the run's label, record: log.record, notes:
// header lines}. Returns at once; the core is asked in the background.
export function logStart({ label, record, notes = [] }) {
  clearTimeout(state.timer)
  state = { recording: Boolean(record), started: false, pending: [], count: 0, capped: false, timer: undefined, notes: [...notes], label: '' }
  answerTheCore()
  if (!state.recording) return
  const current = state
  const failed = (failure) => {
    current.recording = false
    console.error('log, starting:', failure)
  }
  try {
    current.label = windowLabel()
  } catch (failure) {
    failed(failure)
    return
  }
  const stamp = tickFormat(Date.now(), 'YYYY-MM-DDThh24-mm-ss-tttZ')
  ;(async () => {
    const home = pagePath(await homeFolder())
    await invoke('log_start', { path: joinPath(home, logFolderName, `${packageName}-log-${stamp}.txt`) })
    if (current !== state) return
    current.started = true
    current.pending = [...headerLines(label, stamp, current.notes, current.label), ...current.pending]
    schedule()
  })().catch(failed)
}

// Records one plain line, one line of the file whatever the text holds (a
// name with a line break, a failure's stack).
export function logLine(text) {
  recordLine(logText(text))
}

// Records one line already in the log's forms.
function recordLine(line) {
  if (!state.recording) return
  if (state.count >= logCap) {
    if (!state.capped) {
      state.capped = true
      state.pending.push(capLine)
      schedule()
    }
    return
  }
  const time = tickFormat(Date.now(), 'hh24:mm:ss.ttt')
  state.pending.push(`${state.label} ${time} ${line}`)
  state.count += 1
  schedule()
}

// The context, ": ", then the failure's stack trace when it has one, else the
// failure as text. Engines whose traces leave out the message get it first.
export function failureText(context, failure) {
  const text = String(failure)
  const stack = typeof failure?.stack === 'string' ? failure.stack : ''
  if (stack === '') return `${context}: ${text}`
  return `${context}: ${stack.includes(text) ? stack : `${text}\n${stack}`}`
}

export function logFailure(context, failure) {
  logLine(failureText(context, failure))
}

// The cache's records hold 0 for a time that has not come yet.
const happened = (time) => typeof time === 'number' && time > 0
const milliseconds = (later, earlier) => (happened(later) ? Math.round(later - earlier) : 0)

// A load row of the image cache's record: the read and decode times, the
// blob's size and the natural size. A failed load shows its error as the note,
// unless the record was released while it loaded.
export function logLoad(record, note) {
  const shownNote = record.error !== undefined && record.error !== null && note !== 'released while loading'
    ? String(record.error?.message ?? record.error)
    : note
  recordLine(rowText({
    what: 'load',
    path: record.path,
    disk: milliseconds(record.loaded, record.requested),
    render: happened(record.loaded) ? milliseconds(record.rendered, record.loaded) : 0,
    bytes: record.blobBytes,
    natural: record.natural ? `${record.natural.x}x${record.natural.y}` : '',
    note: shownNote,
  }))
}

export function logFlip(fields) {
  recordLine(rowText({ ...fields, what: 'flip' }))
}

export function logThumb(fields) {
  recordLine(rowText({ ...fields, what: 'thumb' }))
}

export function logBucket(fields) {
  recordLine(rowText({ ...fields, what: 'bucket' }))
}
