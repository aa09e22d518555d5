// The help panel's text: one fixed-width block, each line a mouse part from
// the left, a key part right-aligned to end at column 34, and a description
// from column 38.

import { productName } from '../../lib/product.js'

export const keyColumnEnd = 34
export const descriptionColumn = 38

// [mouse, key, description]; an empty array is an empty line. The key of the
// close line depends on the platform, so it is a function.
const helpRows = [
  ['', 'H', '[H]elp'],
  ['', 'I', '[I]nformation'],
  ['', 'S', '[S]ettings, from the contact sheet'],
  [],
  ['double click', '', 'Back to the contact sheet'],
  ['double click a thumbnail', '', 'Its picture, full screen'],
  ['', (platform) => (platform === 'mac' ? 'Esc' : 'Esc|Backspace'), 'Close the window'],
  ['mouse wheel', 'PgDn|Up|Ctrl+arrows', 'Flip through images in order'],
  [],
  ['drag', 'arrows', 'Pan'],
  ['', 'space', 'Center image large in frame'],
  ['', 'F', '[F]it image within frame'],
  ['', 'W', 'Size [W]idth to frame'],
  [],
  ['Ctrl + mouse wheel', '+|-', 'Zoom around frame center'],
  ['right drag up|down', '', 'Zoom around drag start'],
  ['', '1-6', 'Exactly 1-6 CSS pixels per picture pixel'],
  ['', 'R', '[R]asterized or Smooth'],
  [],
  ['', 'G', 'Gamma on and off'],
  ['Shift + mouse wheel', 'Shift +|-', 'Gamma more and less'],
  ['Shift + right drag up|down', '', 'Smooth gamma'],
]

function helpLine([mouse, key, description], platform) {
  if (mouse === undefined) return ''
  const keyText = typeof key === 'function' ? key(platform) : key
  const left = mouse + keyText.padStart(keyColumnEnd - mouse.length)
  return left.padEnd(descriptionColumn) + description
}

export function helpText(platform) {
  const lines = [' '.repeat(descriptionColumn) + productName, '', ...helpRows.map((row) => helpLine(row, platform))]
  return lines.join('\n') + '\n'
}
