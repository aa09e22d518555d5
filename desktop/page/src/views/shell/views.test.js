import { describe, expect, it } from 'vitest'
import { tableNames } from './shell.js'
import { tableComponents } from './views.js'

describe('the table list', () => {
  it('has a component for every table the shell knows, and no other', () => {
    expect(Object.keys(tableComponents)).toEqual(tableNames)
    for (const name of tableNames) expect(tableComponents[name]).toBeTruthy()
  })
})
