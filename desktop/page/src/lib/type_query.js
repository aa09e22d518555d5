// Lists the file-type table filtered by query words, for people working on
// the program; it is no part of the running page. From desktop/page:
//
//   node src/lib/type_query.js image off
//   node src/lib/type_query.js reach 3+ video by kind
//
// It prints the rows found as a table and writes them to "types.hide.json" and
// "types.hide.html" two folders above this one.

import { writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { fileTypes, kinds, platforms, renderTags, usableEngines } from './file_types.js'

// A query word that cannot be read; the tool ends with exit code 1.
export class QueryWordError extends Error {}

// The conditions and sort keys of the words, read left to right.
function readWords(words) {
  const tests = []
  const kindsNamed = []
  const sortBy = new Set()
  for (let i = 0; i < words.length; i += 1) {
    const word = words[i]
    if (word === 'on' || word === 'off') {
      tests.push((row) => row.enabled === (word === 'on'))
    } else if (word === 'reach') {
      const next = words[i + 1] ?? ''
      const match = /^([123])(\+?)$/.exec(next)
      if (!match) throw new QueryWordError(`reach is followed by 1, 2 or 3, or one of them with a + after it, not ${next}`)
      i += 1
      let atLeast = match[2] === '+'
      if (!atLeast && words[i + 1] === '+') {
        atLeast = true
        i += 1
      }
      const reach = Number(match[1])
      tests.push(atLeast ? (row) => row.reach >= reach : (row) => row.reach === reach)
    } else if (kinds.includes(word)) {
      kindsNamed.push(word)
    } else if (platforms.includes(word)) {
      tests.push((row) => usableEngines(row, word).length > 0)
    } else if (word === 'no') {
      const tag = words[i + 1] ?? ''
      if (!renderTags.includes(tag)) throw new QueryWordError(`no is followed by a tag, not ${tag}`)
      i += 1
      tests.push((row) => !row.render.includes(tag))
    } else if (renderTags.includes(word)) {
      tests.push((row) => row.render.includes(word))
    } else if (word === 'by') {
      const key = words[i + 1] ?? ''
      if (key !== 'reach' && key !== 'kind') throw new QueryWordError(`by is followed by reach or kind, not ${key}`)
      i += 1
      sortBy.add(key)
    } else {
      throw new QueryWordError(`no such word: ${word}`)
    }
  }
  if (kindsNamed.length > 0) tests.push((row) => kindsNamed.includes(row.kind))
  return { tests, sortBy }
}

// The rows that every word's condition holds for, sorted by kind and by
// reach when asked, then by extension.
export function typeQuery(words) {
  const { tests, sortBy } = readWords(words)
  const found = Object.values(fileTypes).filter((row) => tests.every((test) => test(row)))
  return found.sort((a, b) => (sortBy.has('kind') ? a.kind.localeCompare(b.kind) : 0)
    || (sortBy.has('reach') ? b.reach - a.reach : 0)
    || a.extension.localeCompare(b.extension))
}

const tableSize = () => Object.keys(fileTypes).length
const countText = (found) => `${found.length} of ${tableSize()}`

export function typeQueryText(found) {
  const line = (extension, on, reach, kind, tags) => extension.padEnd(10) + on.padEnd(4) + reach.padEnd(7)
    + kind.padEnd(11) + tags.map((tag) => tag.padEnd(9)).join('')
  return [
    line('extension', 'on ', 'reach', 'kind', renderTags),
    ...found.map((row) => line(row.extension, row.enabled ? 'on' : 'off', String(row.reach), row.kind,
      renderTags.map((tag) => (row.render.includes(tag) ? tag : '.')))),
    countText(found),
  ].join('\n')
}

export function typeQueryJson(words, found) {
  const types = Object.fromEntries(found.map(({ extension, about, ...row }) => [extension, row]))
  return JSON.stringify({ query: words.join(' '), count: found.length, types }, null, '\t') + '\n'
}

const escapeHtml = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;')

export function typeQueryHtml(words, found) {
  const heading = escapeHtml(`${words.length > 0 ? words.join(' ') : 'every type'}, ${countText(found)}`)
  return [
    '<!doctype html>',
    '<html lang="en">',
    '<head>',
    '<meta charset="utf-8">',
    `<title>${heading}</title>`,
    '<style>body { font: 13px/1.4 ui-monospace, monospace; margin: 16px } table { border-collapse: collapse } '
      + 'th, td { border: 1px solid #999; padding: 2px 8px; text-align: left; vertical-align: top }</style>',
    '</head>',
    '<body>',
    `<h1>${heading}</h1>`,
    '<table>',
    '<tr><th>extension</th></tr>',
    ...found.map((row) => `<tr><td>${escapeHtml(row.extension)}</td></tr>`),
    '</table>',
    '</body>',
    '</html>',
    '',
  ].join('\n')
}

// The whole tool: answers the exit code, writing through `out` and `err`.
export function typeQueryMain(words, { folder, out = console.log, err = console.error } = {}) {
  let found
  try {
    found = typeQuery(words)
  } catch (error) {
    if (!(error instanceof QueryWordError)) throw error
    err(error.message)
    return 1
  }
  const jsonPath = join(folder, 'types.hide.json')
  const htmlPath = join(folder, 'types.hide.html')
  writeFileSync(jsonPath, typeQueryJson(words, found))
  writeFileSync(htmlPath, typeQueryHtml(words, found))
  out(`${typeQueryText(found)}\nwritten to ${jsonPath} and ${htmlPath}`)
  return 0
}

const here = fileURLToPath(import.meta.url)
if (process.argv[1] && pathToFileURL(process.argv[1]).href === import.meta.url) {
  process.exitCode = typeQueryMain(process.argv.slice(2), { folder: join(dirname(here), '..', '..') })
}
