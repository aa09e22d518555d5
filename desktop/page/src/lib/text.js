// Sizes, ticks and spans of time as short texts. The core writes sizes and
// ticks the same way; both sides are held to one shared file of cases. Every
// text is UTC and English except `dateText`, which is the local date.
// Failures are thrown as errors whose message is the text shown to people.

import { shown } from './shown.js'

const tickEnd = 253402300800000 // the first millisecond of the year 10000

const isCount = (value) => Number.isSafeInteger(value) && value >= 0

export function checkCount(value) {
  if (!isCount(value)) throw new Error(`not a count: ${shown(value)}`)
  return value
}

// A failure as the words it says: a failure text as it stands, an error's
// message.
export const failureWords = (failure) => (typeof failure === 'string' ? failure : String(failure?.message ?? failure))

const sizeUnits = [' KB', ' MB', ' GB', ' TB', ' PB', ' EB', ' ZB', ' YB']

// "0 bytes", "1 byte", "9999 bytes", then "9 KB" and on in powers of 1024,
// always rounded down, so the number shown runs from 1 to 9999.
export function sizeText(bytes) {
  checkCount(bytes)
  if (bytes <= 9999) return `${bytes} byte${bytes === 1 ? '' : 's'}`
  let left = bytes
  for (const unit of sizeUnits) {
    // Dividing a safe integer by 1024 is exact, so each floor is the floor
    // of dividing once by the whole power.
    left = Math.floor(left / 1024)
    if (left < 10000) return `${left}${unit}`
  }
  return `${left}${sizeUnits[sizeUnits.length - 1]}`
}

export function isTick(value) {
  return Number.isSafeInteger(value) && value >= 0 && value < tickEnd
}

function checkTick(value, given = value) {
  if (!isTick(value)) throw new Error(`not a tick: ${shown(given)}`)
}

const monthNames = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
  'September', 'October', 'November', 'December']
const weekdayNames = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday']

// The proleptic Gregorian calendar of a tick, in UTC.
function calendar(tick) {
  const days = Math.floor(tick / 86400000)
  const ofDay = tick - days * 86400000
  // Civil date from days since 1970-01-01, in eras of 400 years.
  const z = days + 719468
  const era = Math.floor(z / 146097)
  const dayOfEra = z - era * 146097
  const yearOfEra = Math.floor((dayOfEra - Math.floor(dayOfEra / 1460) + Math.floor(dayOfEra / 36524)
    - Math.floor(dayOfEra / 146096)) / 365)
  const dayOfYear = dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100))
  const shifted = Math.floor((5 * dayOfYear + 2) / 153)
  const day = dayOfYear - Math.floor((153 * shifted + 2) / 5) + 1
  const month = shifted < 10 ? shifted + 3 : shifted - 9
  const year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0)
  const ofMinute = ofDay % 60000
  return {
    year,
    month,
    day,
    weekday: (days + 4) % 7,
    hour: Math.floor(ofDay / 3600000),
    minute: Math.floor(ofDay / 60000) % 60,
    ofMinute,
    second: Math.floor(ofMinute / 1000),
    millisecond: ofMinute % 1000,
  }
}

const two = (n) => String(n).padStart(2, '0')
const three = (n) => String(n).padStart(3, '0')

// "2024mar5.1407.9123": parts are written while they, or a later part, are
// not at their first value.
export function tickCompact(tick) {
  checkTick(tick)
  const c = calendar(tick)
  const level = c.ofMinute !== 0 ? 5 : c.minute !== 0 ? 4 : c.hour !== 0 ? 3
    : c.day > 1 ? 2 : c.month > 1 ? 1 : 0
  let text = String(c.year)
  if (level >= 1) text += monthNames[c.month - 1].slice(0, 3).toLowerCase()
  if (level >= 2) text += String(c.day)
  if (level >= 3) text += '.' + two(c.hour)
  if (level >= 4) text += two(c.minute)
  if (level >= 5) text += '.' + String(c.ofMinute)
  return text
}

// A word token keeps as many letters as it has (when under four), then takes
// the token's own case: all upper, all lower, or the word as listed.
function wordCase(token, word) {
  const kept = token.length < 4 ? word.slice(0, token.length) : word
  if (token === token.toUpperCase()) return kept.toUpperCase()
  if (token === token.toLowerCase()) return kept.toLowerCase()
  return kept
}

const hour12 = (c) => c.hour % 12 === 0 ? 12 : c.hour % 12
const half = (c) => c.hour < 12 ? 'AM' : 'PM'

// The 30 tokens in the order they are tried at each place of a template.
const tokens = [
  ['YYYY', (c) => String(c.year)],
  ...['MMMM', 'Mmmm', 'mmmm', 'MMM', 'Mmm', 'mmm'].map((t) => [t, (c) => wordCase(t, monthNames[c.month - 1])]),
  ['MM', (c) => two(c.month)],
  ['M', (c) => String(c.month)],
  ...['DDDD', 'Dddd', 'dddd', 'DDD', 'Ddd', 'ddd'].map((t) => [t, (c) => wordCase(t, weekdayNames[c.weekday])]),
  ['DD', (c) => two(c.day)],
  ['D', (c) => String(c.day)],
  ['hh12', (c) => two(hour12(c))],
  ['hh24', (c) => two(c.hour)],
  ['h12', (c) => String(hour12(c))],
  ['h24', (c) => String(c.hour)],
  ['mm', (c) => two(c.minute)],
  ['ss', (c) => two(c.second)],
  ['ttt', (c) => three(c.millisecond)],
  ['tt', (c) => two(Math.floor(c.millisecond / 10))],
  ['t', (c) => String(Math.floor(c.millisecond / 100))],
  ...['AA', 'aa', 'A', 'a'].map((t) => [t, (c) => wordCase(t, half(c))]),
]

// The template with every token replaced; there is no escape, so the letters
// of ordinary words are replaced too. Fractional milliseconds are dropped.
export function tickFormat(milliseconds, template) {
  const tick = typeof milliseconds === 'number' ? Math.floor(milliseconds) : Number.NaN
  checkTick(tick, milliseconds)
  if (typeof template !== 'string') throw new Error(`expected template text: ${shown(template)}`)
  const c = calendar(tick)
  let text = ''
  let at = 0
  while (at < template.length) {
    const found = tokens.find(([token]) => template.startsWith(token, at))
    if (found) {
      text += found[1](c)
      at += found[0].length
    } else {
      text += template[at]
      at += 1
    }
  }
  return text
}

export const spanUnits = {
  millisecond: 1,
  second: 1000,
  minute: 60000,
  hour: 3600000,
  day: 86400000,
  week: 604800000,
  month: 2629800000,
  year: 31557600000,
}

function checkSpan(span) {
  const whole = typeof span === 'number' ? Math.trunc(span) : Number.NaN
  if (!Number.isSafeInteger(whole)) throw new Error(`not a span of milliseconds: ${shown(span)}`)
  return whole === 0 ? 0 : whole
}

// Unit words in the order they are tried; each is also tried with a capital
// first letter and in capitals.
const unitWords = [
  ['year', ['years', 'yrs', 'yr', 'y']],
  ['month', ['months', 'mos', 'mo']],
  ['week', ['weeks', 'wks', 'w']],
  ['day', ['days', 'd']],
  ['hour', ['hours', 'hrs', 'hr', 'h']],
  ['minute', ['minutes', 'mins', 'min', 'm']],
  ['second', ['seconds', 'secs', 'sec', 's']],
].flatMap(([unit, words]) => words.flatMap((word) => {
  const capital = word[0].toUpperCase() + word.slice(1)
  return [...new Set([word, capital, word.toUpperCase()])].map((w) => [w, unit])
}))

const fieldPattern = /#(?:\.(#{1,3}))?(\s*)([A-Za-z]+)/g

// The template's fields with the literal text around them.
function spanFields(template) {
  const fields = []
  const literals = []
  let last = 0
  for (const match of template.matchAll(fieldPattern)) {
    const [whole, places, space, letters] = match
    const found = unitWords.find(([word]) => letters.startsWith(word))
    if (!found || (places !== undefined && found[1] !== 'second')) continue
    literals.push(template.slice(last, match.index))
    fields.push({
      unit: found[1],
      word: found[0],
      places: places === undefined ? 0 : places.length,
      space,
    })
    last = match.index + whole.length - (letters.length - found[0].length)
  }
  literals.push(template.slice(last))
  return { fields, literals }
}

const fieldBefore = (fields, i) => fields[i - 1]?.unit
const fieldAfter = (fields, i) => fields[i + 1]?.unit

// The span in the template's units: "#h #m #s" gives "1h 2m 3s". Leading
// fields that come to zero are left out with the text after them.
export function spanText(span, template) {
  const whole = checkSpan(span)
  if (typeof template !== 'string') throw new Error(`expected template text: ${shown(template)}`)
  const { fields, literals } = spanFields(template)
  if (fields.length === 0) return template

  fields.forEach((field, i) => {
    if ((field.word === 'm' || field.word === 'M')
      && (fieldBefore(fields, i) === 'year' || ['week', 'day', 'hour'].includes(fieldAfter(fields, i)))) {
      field.unit = 'month'
    }
  })

  let left = Math.abs(whole)
  const quantities = {}
  const units = [...new Set(fields.map((f) => f.unit))].sort((a, b) => spanUnits[b] - spanUnits[a])
  for (const unit of units) {
    quantities[unit] = Math.floor(left / spanUnits[unit])
    left -= quantities[unit] * spanUnits[unit]
  }
  const remainder = left

  const texts = fields.map((field) => {
    let number = String(quantities[field.unit])
    if (field.places > 0) {
      number += '.' + String(Math.floor(remainder / (1000 / 10 ** field.places))).padStart(field.places, '0')
    }
    let word = field.word
    if (number === '1' && word.length > 1 && /[sS]$/.test(word)) word = word.slice(0, -1)
    return number + field.space + word
  })

  const first = fields.findIndex((f) => quantities[f.unit] !== 0)
  if (first === -1) {
    const last = fields.length - 1
    return literals[0] + texts[last] + literals[last + 1]
  }
  let text = literals[0] + (whole < 0 ? '-' : '')
  for (let i = first; i < fields.length; i += 1) text += texts[i] + literals[i + 1]
  return text
}

// Minutes, seconds and milliseconds: 83456 gives 1'23"456.
export function spanClock(span) {
  const whole = checkSpan(span)
  if (whole < 0) return '-' + spanClock(-whole)
  const minutes = Math.floor(whole / 60000)
  const ofMinute = whole % 60000
  return `${minutes}'${two(Math.floor(ofMinute / 1000))}"${three(ofMinute % 1000)}`
}

// A file's modified time as the local date "2024 Mar 5"; empty for 0 and for
// a time past the year 9999.
export function dateText(milliseconds) {
  if (typeof milliseconds !== 'number' || Number.isNaN(milliseconds) || milliseconds < 0) {
    throw new Error(`expected milliseconds since 1970: ${shown(milliseconds)}`)
  }
  if (milliseconds === 0) return ''
  const offset = new Date(milliseconds).getTimezoneOffset()
  const local = Math.floor(milliseconds - offset * 60000)
  return isTick(local) ? tickFormat(local, 'YYYY Mmm D') : ''
}

export function dimensionText(point) {
  return `${point.x} \u00d7 ${point.y}`
}
