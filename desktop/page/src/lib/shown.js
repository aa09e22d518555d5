// How a value is written inside a failure message: texts and numbers as they
// are, records as JSON where the message asks for it. Never throws, so a
// message about a strange value is always made.

export function shown(value) {
  if (typeof value === 'symbol') return value.toString()
  try {
    return String(value)
  } catch {
    return Object.prototype.toString.call(value)
  }
}

export function shownJson(value) {
  try {
    const text = JSON.stringify(value)
    return text === undefined ? shown(value) : text
  } catch {
    return shown(value)
  }
}
