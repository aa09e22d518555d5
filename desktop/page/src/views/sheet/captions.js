// The texts under each thumbnail and above each bucket.

import { dateText, dimensionText, sizeText } from '../../lib/text.js'
import { shownPath, shownText } from '../../lib/platform.js'

const thinSpace = '\u2009'
const separator = ' \u00b7 '

// The file name, then its local date, size and (once known) natural size,
// each part's spaces made thin so that a part never breaks apart.
export function tileCaption(file, natural) {
  const parts = [dateText(file.mtime), sizeText(file.size), natural ? dimensionText(natural) : '']
    .filter((part) => part !== '')
    .map((part) => part.replaceAll(' ', thinSpace))
  return [shownText(file.name), parts.join(separator)]
}

// "{folder} · Images 1 through 200 of 450 (3 did not load) · 27 MB".
export function bucketCaption({ folder, first, count, total, refused, bytes }) {
  const range = count === 1 ? `Image ${first} of ${total}` : `Images ${first} through ${first + count - 1} of ${total}`
  const failed = refused > 0 ? ` (${refused} did not load)` : ''
  return [shownPath(folder), range + failed, sizeText(bytes).replace(' ', thinSpace)].join(separator)
}
