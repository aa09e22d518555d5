// The cases the core's helpers and the page's twins must answer alike, read
// from the files both test suites share. For tests only.

import { readFileSync } from 'node:fs'

const folder = new URL('../../../../../plim/twins/', import.meta.url)

export function twinCases(name) {
  return JSON.parse(readFileSync(new URL(name, folder), 'utf8'))
}
