// The texts of the light table's two panels: the information panel along the
// frame's bottom edge and the caption under the card. Plain functions of what
// is on show, so the panels say the same whichever way they are refreshed.

import { dateText, dimensionText, sizeText } from '../../lib/text.js'
import { shownPath } from '../../lib/platform.js'

export const noPicture = 'no picture loaded'

// The failure of a load that ended without an error and without a picture.
export const nothingDecoded = 'nothing was decoded'

// Rounded to 3 decimals, written without trailing zeros.
export const decimals = (value) => String(Math.round(value * 1000) / 1000)

// Whole milliseconds.
export const milliseconds = (value) => `${Math.round(value)} ms`

const failureOf = (error) => String(error?.message ?? error)

// Why a picture is not on show, as the panels and the preview say it.
export const couldNotShow = (error) => `could not be shown: ${failureOf(error)}`

const sizeOf = (size) => `${decimals(size.x)} \u00d7 ${decimals(size.y)}`

// "load 12 ms disk + 30 ms decode" for pictures the web engine decodes;
// "load 40 ms native + 3 ms copy" for those the core decodes and the page
// paints.
function loadLine(record) {
  const first = record.loaded > 0 ? record.loaded - record.requested : 0
  const second = record.rendered > 0 && record.loaded > 0 ? record.rendered - record.loaded : 0
  return record.native
    ? `load ${milliseconds(first)} native + ${milliseconds(second)} copy`
    : `load ${milliseconds(first)} disk + ${milliseconds(second)} decode`
}

// The gamma and the scaling, always shown.
export function gammaLine(gamma, rasterized) {
  return `${gamma === 1 ? 'Gamma OFF' : `Gamma ${gamma.toFixed(2)}`} \u00b7 ${rasterized ? 'Rasterized' : 'Smooth'}`
}

// The caption: the shown path, then its date, size and natural size where
// they are known.
export function captionText(record, entry) {
  const parts = []
  if (entry) {
    if (typeof entry.mtime === 'number') parts.push(dateText(entry.mtime))
    if (Number.isSafeInteger(entry.size) && entry.size >= 0) parts.push(sizeText(entry.size))
  }
  if (!record.error && record.rendered > 0 && record.natural) parts.push(dimensionText(record.natural))
  return `${shownPath(record.path)}\n${parts.filter((part) => part !== '').join(' \u00b7 ')}`
}

// The caption of a picture that could not be shown: its path and why, in
// place of a date and a size that may no longer hold (the file may be gone).
export function failedCaptionText(record) {
  return `${shownPath(record.path)}\n${couldNotShow(record.error ?? nothingDecoded)}`
}

// The information panel. `shown` is {record, entry} for the picture on the
// card, or undefined; `placement` the card as last drawn; `flip` the last
// flip's figures; `totals` the cache's.
export function informationText({ shown, placement, scale, ratio, flip, totals, gamma, rasterized }) {
  const lines = []
  const record = shown?.record
  if (record?.error) {
    lines.push(couldNotShow(record.error))
  } else if (record && record.rendered > 0 && placement) {
    lines.push(
      `zoom ${decimals(scale)} css pixels per picture pixel, ${decimals(scale * ratio)} backing`,
      `card ${sizeOf(placement.card2)} css pixels`,
      loadLine(record),
      `flip ${milliseconds(flip.flip)}, ${flip.frames} frames: ${milliseconds(flip.store)} store + ${milliseconds(flip.paint)} paint`,
      `store ${totals.count} pictures, ${sizeText(totals.blobs)} of files + ${sizeText(totals.pixels)} of pixels`,
    )
  } else {
    lines.push(noPicture)
  }
  lines.push(gammaLine(gamma, rasterized))
  if (record) lines.push(captionText(record, shown.entry))
  return lines.join('\n')
}
