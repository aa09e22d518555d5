// The settings file "~/vamu.toml": read when a window starts, checked against
// the table of settings, kept in one live store that the whole page reads,
// rewritten at once when it is not in its normal form, and from then on handed
// down to the core after every change so that the core writes it at exit. The
// layout and the comments are regenerated on every write; only the values
// survive an edit by hand.

import { reactive } from 'vue'
import { parse } from 'smol-toml'
import { homeFolder, invoke } from '../bridge.js'
import { failureText as failureLine, logFailure } from './log.js'
import { noticeOnce } from './notices.js'
import { joinPath, pagePath } from './platform.js'
import { packageName, productName } from './product.js'
import { settingRows } from './settings_rows.js'
import { failureWords, tickFormat } from './text.js'

export { settingRows }

export const settingsFileName = `${packageName}.toml`

const copied = (value) => (Array.isArray(value) ? [...value] : value)

function factoryStore() {
  const store = {}
  for (const row of settingRows) {
    store[row.section] ??= {}
    store[row.section][row.key] = copied(row.factory)
  }
  return store
}

// The live values, one record per section; reactive so that views follow it.
export const settingsStore = reactive(factoryStore())

const rowOf = (section, key) => settingRows.find((row) => row.section === section && row.key === key)

const isTable = (value) => value !== null && typeof value === 'object' && !Array.isArray(value) && !(value instanceof Date)

function kindOf(value) {
  if (Array.isArray(value)) return 'list'
  if (value instanceof Date) return 'date'
  if (isTable(value)) return 'table'
  return typeof value
}

const kindNames = { list: 'a list', number: 'number', string: 'string', boolean: 'boolean' }

const escapes = { '\b': '\\b', '\t': '\\t', '\n': '\\n', '\f': '\\f', '\r': '\\r', '"': '\\"', '\\': '\\\\' }

function basicString(text) {
  return `"${text.replace(/[\p{Cc}"\\]/gu, (ch) => escapes[ch] ?? `\\u${ch.charCodeAt(0).toString(16).padStart(4, '0')}`)}"`
}

const bareKey = /^[A-Za-z0-9_-]+$/

// A value as the file writes it: numbers in their shortest round-trip form
// ("5", "0.2", "1e+21"), texts as TOML basic strings, lists inline. Tables
// and dates only reach messages, written in TOML's inline forms.
export function valueText(value) {
  switch (kindOf(value)) {
    case 'boolean':
      return value ? 'true' : 'false'
    case 'number':
      if (Number.isNaN(value)) return 'nan'
      if (!Number.isFinite(value)) return value > 0 ? 'inf' : '-inf'
      return String(value)
    case 'string':
      return basicString(value)
    case 'list':
      return `[${value.map(valueText).join(', ')}]`
    case 'date':
      return typeof value.toISOString === 'function' && !Number.isNaN(value.getTime()) ? value.toISOString() : String(value)
    case 'table': {
      const entries = Object.entries(value).map(([k, v]) => `${bareKey.test(k) ? k : basicString(k)} = ${valueText(v)}`)
      return entries.length === 0 ? '{}' : `{ ${entries.join(', ')} }`
    }
    default:
      return String(value)
  }
}

// Why a value of the right kind cannot be taken, or nothing when it can.
function refusal(row, value) {
  const name = `${row.section}.${row.key}`
  const wanted = kindOf(row.factory)
  if (kindOf(value) !== wanted) return `${name} has to be ${kindNames[wanted]}, so ${valueText(value)} was ignored`
  if (row.rule && !row.rule(value)) return `${name} cannot be ${valueText(value)}, so it was ignored`
  return undefined
}

function readerMessage(error) {
  const first = String(error?.message ?? error).split('\n')[0]
  return Number.isInteger(error?.line) ? `${first} (line ${error.line}, column ${error.column})` : first
}

// The settings a text gives (factory values where a value is absent or
// refused) and the problems found, in table order and then document order;
// `damaged` when the text is not TOML at all.
export function settingsParse(text) {
  const settings = factoryStore()
  let document
  try {
    document = parse(text)
  } catch (error) {
    return { settings, problems: [`could not read the file, ${readerMessage(error)}`], damaged: true }
  }
  const problems = []
  for (const row of settingRows) {
    const section = Object.hasOwn(document, row.section) ? document[row.section] : undefined
    if (!isTable(section) || !Object.hasOwn(section, row.key)) continue
    const value = section[row.key]
    const problem = refusal(row, value)
    if (problem) problems.push(problem)
    else settings[row.section][row.key] = copied(value)
  }
  for (const [name, entry] of Object.entries(document)) {
    if (!isTable(entry)) {
      problems.push(`${name} is not a ${productName} setting`)
      continue
    }
    for (const key of Object.keys(entry)) {
      if (!rowOf(name, key)) problems.push(`${name}.${key} is not a ${productName} setting`)
    }
  }
  return { settings, problems, damaged: false }
}

const headerLine = `# ${settingsFileName} \u2014 ${productName} reads this file when it starts and writes it when it closes; `
  + 'edit the values freely, but the comments and the layout are regenerated every time, so notes of your own here will not survive'

// The file's normal text for a store: header, sections in table order, keys
// and values padded into columns, each with its factory value. Lengths count
// UTF-16 code units.
export function settingsText(store) {
  const lines = [headerLine]
  const sections = [...new Set(settingRows.map((row) => row.section))]
  for (const section of sections) {
    const rows = settingRows.filter((row) => row.section === section)
    const keyWidth = Math.max(...rows.map((row) => row.key.length))
    const padded = rows.filter((row) => !Array.isArray(row.factory))
    const valueWidth = Math.max(0, ...padded.map((row) => valueText(store[section][row.key]).length))
    lines.push('', `[${section}]`)
    for (const row of rows) {
      if (row.comment !== undefined) lines.push(`# ${row.comment.replaceAll('{}', productName)}`)
      const value = valueText(store[section][row.key])
      const shownValue = Array.isArray(row.factory) ? value : value.padEnd(valueWidth)
      lines.push(`${row.key.padEnd(keyWidth)} = ${shownValue} # factory ${valueText(row.factory)}`)
    }
  }
  return lines.join('\n') + '\n'
}

// The module's state besides the store: the file's path (empty until loaded),
// whether a file that could not be read, or could not be copied before its
// rewrite, stopped every write for this run, the text last read from or
// written to the file, the text last handed down, and the text the window
// started from: the file's normal text as the load read or wrote it, or ""
// when the load could not leave it so. Each hand-down carries that text, so
// that at exit the core puts only this window's changes into the file as it
// stands then, and other windows' changes and hand edits stay.
const state = { path: '', refused: false, textRead: '', handedDown: '', base: '' }

// What the window says about a settings file it cannot read or write: the
// lines the load also answers for the log, shown where the settings are.
export const settingsTroubles = reactive([])


// Only "No such file or directory (os error 2)" means there is no file: a
// mere "os error 2" inside the text would also match codes 20 to 29 (a folder
// in the file's place, too many open files) and overwrite a real file.
const isMissingFile = (failure) => failureWords(failure).endsWith('(os error 2)')

// A name beside the file for a copy of what it held, one that no earlier
// copy has: the time to the millisecond, and a count after it should that be
// taken too. The core's write replaces what it finds, so a name is taken only
// once the core says nothing stands there. Answers {copy} or {copy, failure}.
async function freeCopyName(path) {
  const stamped = `${path}.damaged-${tickFormat(Date.now(), 'YYYY-MM-DDThh24-mm-ss-tttZ')}`
  for (let count = 1; ; count += 1) {
    const copy = count === 1 ? stamped : `${stamped}-${count}`
    try {
      await invoke('disk_stat', { path: copy })
    } catch (failure) {
      return isMissingFile(failure) ? { copy } : { copy, failure }
    }
  }
}

// Keeps the bytes a damaged file held, exactly as read, before the file is
// rewritten; answers {copy} or {copy, failure}.
async function keepDamagedCopy(path, bytes) {
  const name = await freeCopyName(path)
  if (name.failure !== undefined) return name
  try {
    await invoke('disk_write', { path: name.copy, data: [...bytes] })
    return name
  } catch (failure) {
    return { copy: name.copy, failure }
  }
}

// Reads the settings file into the store and answers the lines the caller
// writes into the log. `settle(store)`, when given, puts what the window
// corrects at its start (such as the association lists) into the store
// before the rewrite, so that it is part of the file's text rather than a
// change of this window; it answers lines for the log.
export async function settingsLoad({ settle } = {}) {
  const messages = []
  const path = joinPath(pagePath(await homeFolder()), settingsFileName)
  state.path = path
  state.refused = false
  state.base = ''
  settingsTroubles.splice(0)

  let text = ''
  let bytes
  try {
    bytes = new Uint8Array(await invoke('disk_read', { path }))
    text = new TextDecoder('utf-8').decode(bytes)
  } catch (failure) {
    if (isMissingFile(failure)) {
      messages.push(`settings: starting a new file at ${path}, because reading one said: ${failureWords(failure)}`)
    } else {
      messages.push(`settings: leaving alone ${path}, because reading one said: ${failureWords(failure)}`)
      settingsTroubles.push(messages.at(-1))
      state.refused = true
    }
  }

  state.textRead = text
  const { settings, problems, damaged } = settingsParse(text)
  for (const row of settingRows) settingsStore[row.section][row.key] = settings[row.section][row.key]
  if (damaged && bytes !== undefined) {
    // A hand edit gone wrong must not cost every other setting: the file is
    // rewritten only once a copy holds what it said.
    const kept = await keepDamagedCopy(path, bytes)
    if (kept.failure === undefined) {
      messages.push(`settings: ${problems[0]}, so what it held was kept in ${kept.copy} and the factory values written in its place`)
      // The user's values now live only in that copy: the window says where.
      noticeOnce(messages.at(-1))
    } else {
      messages.push(`settings: ${problems[0]}`)
      messages.push(`settings: leaving alone ${path}, because keeping a copy at ${kept.copy} said: ${failureWords(kept.failure)}`)
      settingsTroubles.push(messages.at(-1))
      state.refused = true
    }
  } else {
    for (const problem of problems) messages.push(`settings: ${problem}`)
  }
  if (settle) messages.push(...settle(settingsStore))
  if (state.refused) return messages

  const normal = settingsText(settingsStore)
  if (normal !== text) {
    try {
      await invoke('disk_write', { path, data: [...new TextEncoder().encode(normal)] })
      state.textRead = normal
    } catch (failure) {
      messages.push(failureLine(`settings: writing ${path}`, failure))
      settingsTroubles.push(messages.at(-1))
    }
  }
  if (state.textRead === normal) state.base = normal
  state.handedDown = state.textRead
  settingsHandDown()
  return messages
}

// Hands the store's text down to the core when it changed; called after every
// direct write into the store. Does nothing before a load, or for the whole
// run after the file was left alone.
export function settingsHandDown() {
  if (!state.path || state.refused) return
  const text = settingsText(settingsStore)
  if (text === state.handedDown) return
  state.handedDown = text
  const hold = state.base === '' ? { path: state.path, text } : { path: state.path, text, base: state.base }
  invoke('desktop_exit_hold', hold).catch((failure) => {
    logFailure('settings: handing the file down to the core failed', failure)
  })
}

// Takes a value that has the setting's kind and passes its rule, and hands
// the file down; answers whether it was taken.
export function settingsSet(section, key, value) {
  const row = rowOf(section, key)
  if (!row) throw new Error(`no setting named ${section}.${key}`)
  if (refusal(row, value)) return false
  settingsStore[section][key] = copied(value)
  settingsHandDown()
  return true
}

// The beam length in css pixels: the thumbnail setting that the beam names.
export function beamLength() {
  return settingsStore.thumbnail[settingsStore.thumbnail.beam.toLowerCase()]
}
