import { describe, expect, it } from 'vitest'
import { canvasesInTurn } from './page_decoder.js'

describe('a decoder worker\'s canvases', () => {
  // A decode holds up to four at once; a canvas handed out twice within one
  // would be drawn over while it is read.
  it('are four, made once, each handed out again only after the other three', () => {
    let made = 0
    const next = canvasesInTurn(() => ({ made: ++made }))
    const turns = Array.from({ length: 9 }, () => next().made)
    expect(turns).toEqual([1, 2, 3, 4, 1, 2, 3, 4, 1])
    expect(made).toBe(4)
  })
})
