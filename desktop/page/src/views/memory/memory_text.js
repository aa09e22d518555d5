// The memory table's two small texts: a size as a share of the one outside
// it, and how long the pager's reads took.

import { sizeText } from '../../lib/text.js'

// The whole percentage of part in whole, halves up. Byte counts are whole
// numbers, so they are divided exactly: a quotient such as 14.5 must not come
// out as 14.499999 and round down.
function percent(part, whole) {
  if (Number.isSafeInteger(part) && Number.isSafeInteger(whole) && part >= 0) {
    return Number((BigInt(part) * 200n + BigInt(whole)) / (BigInt(whole) * 2n))
  }
  return Math.floor((part / whole) * 100 + 0.5)
}

// "{}% of the {} {}": the share, the whole as a size, and the phrase; the
// empty text when there is no whole to be a share of. A share above 100% is
// shown as it comes.
export function shareText(part, whole, phrase) {
  if (!(whole > 0)) return ''
  return `${percent(part, whole)}% of the ${sizeText(whole)} ${phrase}`
}

// "999 ms" below a second, else seconds with one decimal ("2.3 s").
export function durationText(milliseconds) {
  if (milliseconds < 1000) return `${milliseconds} ms`
  const tenths = Math.floor((milliseconds + 50) / 100)
  return `${Math.floor(tenths / 10)}.${tenths % 10} s`
}
