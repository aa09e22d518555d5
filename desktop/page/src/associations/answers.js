// The user's answer for each opened type ("yes", "no" or "ask"), as the three
// lists of the settings file keep them.

import { productName } from '../lib/product.js'
import { settingsHandDown, settingsStore } from '../lib/settings.js'

export const answerNames = ['yes', 'no', 'ask']

// ".jpg" from " JPG ", "jpg" or ".jpg".
const entryType = (entry) => {
  const type = entry.trim().toLowerCase()
  return type.startsWith('.') ? type : `.${type}`
}

// The answers for the opened types, in their order, from the three lists,
// with the problems found: entries that are no opened type are dropped, and a
// type in more than one list counts as "ask".
export function answersRead(lists, types) {
  const problems = []
  const named = new Map(types.map((type) => [type, []]))
  for (const list of answerNames) {
    for (const entry of lists[list] ?? []) {
      const type = entryType(entry)
      if (!named.has(type)) {
        problems.push(`${entry} is not a kind of file ${productName} opens here, so it was dropped from ${list}`)
        continue
      }
      const naming = named.get(type)
      if (!naming.includes(list)) naming.push(list)
    }
  }
  const answers = {}
  for (const [type, naming] of named) {
    if (naming.length > 1) problems.push(`${type} is in ${naming.join(' and ')}, so it counts as ask`)
    answers[type] = naming.length === 1 ? naming[0] : 'ask'
  }
  return { answers, problems }
}

// Each list becomes the types with its answer, in table order.
function listsFrom(answers, associations) {
  for (const list of answerNames) {
    associations[list] = Object.keys(answers).filter((type) => answers[type] === list)
  }
}

// The lists, and the settings handed down.
export function answersWrite(answers) {
  listsFrom(answers, settingsStore.associations)
  settingsHandDown()
}

// The lists of a store just read put in the form answersWrite gives them,
// as part of the settings file's rewrite at the start, so that a window
// that changes nothing has nothing to hand down. Answers the problems.
export function answersSettle(store, types) {
  const { answers, problems } = answersRead(store.associations, types)
  listsFrom(answers, store.associations)
  return problems
}
