// The settings view's groups of file types: the opened types grouped by what
// the system opens them with, this program's group first, and last the
// formats the program does not open on this platform yet.

import { fileTypes, openedTypes } from '../../lib/file_types.js'
import { productName } from '../../lib/product.js'

// Ranks of the groups, in the order they are shown.
const ranks = { self: 0, other: 1, nothing: 2 }

const byCodeUnits = (types) => [...types].sort()

// A group is {key, heading, extensions}: the heading is null, or {text} with
// an optional `program` name that is shown in italics between quotes.
// `openerName` answers a type's opener ("" for nothing, the product name for
// this program); before the first look has answered, every opened type is
// one group without a heading.
export function fileTypeGroups({ platform, looked, openerName }) {
  const opened = byCodeUnits(openedTypes(platform))
  const groups = []
  if (!looked) {
    groups.push({ key: 'opened', heading: null, extensions: opened })
  } else {
    const byName = new Map([[productName, []]])
    for (const type of opened) {
      const name = openerName(type)
      if (!byName.has(name)) byName.set(name, [])
      byName.get(name).push(type)
    }
    const ranked = [...byName].map(([name, extensions]) => {
      const rank = name === productName ? 'self' : name === '' ? 'nothing' : 'other'
      return { rank, name, extensions }
    })
    ranked.sort((a, b) => ranks[a.rank] - ranks[b.rank] || b.extensions.length - a.extensions.length
      || a.name.localeCompare(b.name))
    for (const { rank, name, extensions } of ranked) {
      const heading = rank === 'self' ? { text: `Opens with ${productName}` }
        : rank === 'other' ? { text: 'Currently opens with ', program: name }
          : { text: 'Currently opens with nothing' }
      groups.push({ key: `${rank} ${name}`, heading, extensions })
    }
  }
  const soon = byCodeUnits(Object.keys(fileTypes).filter((type) => !opened.includes(type)))
  if (soon.length > 0) {
    groups.push({ key: 'soon', heading: { text: `Additional formats coming soon to ${productName}` }, extensions: soon })
  }
  return groups
}
