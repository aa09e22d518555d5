import { describe, expect, it } from 'vitest'
import { longestPlay } from '../../images/animation.js'
import { makeImgPresence, paintFrames } from './img_presence.js'

const still = { animates: false, playMilliseconds: 0 }
const moving = { animates: true, playMilliseconds: 1200 }

// A tile whose file is held, near the view and given its address.
function addressedTile(animation) {
  const tile = makeImgPresence()
  tile.ready()
  if (animation) tile.animation(animation)
  tile.near(true)
  tile.addressed()
  return tile
}

// Brings the tile into view and through its decode; answers what it wants
// after each of `count` frames, 16 ms apart from `from`.
function watched(tile, count, from = 0) {
  tile.view(true)
  if (tile.wantsDecode()) tile.decoded(tile.decodeAsked())
  const wanted = []
  for (let i = 1; i <= count; i += 1) {
    tile.frame(from + i * 16)
    wanted.push(tile.engine())
  }
  return wanted
}

describe('an img tile in the engine', () => {
  it('is in it from its hand-over, once near, until the engine has read it, and off screen then no longer', () => {
    const tile = makeImgPresence()
    expect([tile.engine(), tile.wantsAddress()]).toEqual(['none', false])
    tile.near(true)
    expect(tile.engine()).toBe('none') // nothing to show before its bytes are held
    tile.ready()
    expect([tile.engine(), tile.wantsAddress()]).toEqual(['engine', true])
    tile.addressed()
    expect([tile.engine(), tile.wantsAddress()]).toEqual(['engine', false])
    tile.near(false) // an address once given stays: the engine holds the file
    expect(tile.engine()).toBe('engine')
    tile.loaded()
    expect([tile.engine(), tile.wantsDecode(), tile.wantsFrames()]).toEqual(['none', false, false])
  })

  it('never wants its address while it is far from the view', () => {
    const tile = makeImgPresence()
    tile.ready()
    tile.animation(moving)
    expect([tile.engine(), tile.wantsAddress()]).toEqual(['none', false])
    tile.near(true)
    tile.near(false)
    expect([tile.engine(), tile.wantsAddress()]).toEqual(['none', false])
    tile.view(true) // in view says near, whatever order the observers answer in
    expect(tile.wantsAddress()).toBe(true)
  })

  it('stays in it in view until its decode and the frames after it, then leaves for good when still', () => {
    const tile = addressedTile(still)
    tile.loaded()
    tile.view(true)
    expect([tile.engine(), tile.wantsDecode(), tile.wantsFrames()]).toEqual(['engine', true, false])
    const stretch = tile.decodeAsked()
    expect(tile.wantsDecode()).toBe(false)
    tile.frame(16) // frames before the decode is done count for nothing
    tile.decoded(stretch)
    const wanted = []
    for (let i = 1; i <= paintFrames; i += 1) {
      expect(tile.wantsFrames()).toBe(true)
      tile.frame(16 + i * 16)
      wanted.push(tile.engine())
    }
    expect(wanted).toEqual([...Array(paintFrames - 1).fill('engine'), 'none'])
    expect(tile.wantsFrames()).toBe(false)
    tile.view(false)
    expect(watched(tile, 3)).toEqual(['none', 'none', 'none'])
  })

  it('counts a decode and frames only within the stretch in view they began in', () => {
    const tile = addressedTile(still)
    tile.loaded()
    tile.view(true)
    const first = tile.decodeAsked()
    tile.view(false)
    tile.decoded(first) // too late: the tile left the view meanwhile
    tile.view(true)
    expect([tile.engine(), tile.wantsDecode()]).toEqual(['engine', true])
    tile.frame(16)
    tile.view(false)
    tile.view(true)
    expect(watched(tile, paintFrames)).toEqual([...Array(paintFrames - 1).fill('engine'), 'none'])
  })

  it('stays in it while it animates in view, settles once it has shown its frames once through, and leaves off screen', () => {
    const tile = addressedTile(moving)
    tile.loaded()
    const wanted = watched(tile, paintFrames + Math.ceil(moving.playMilliseconds / 16) + 1)
    expect(wanted.slice(0, -2).every((engine) => engine === 'engine')).toBe(true)
    expect(wanted.at(-1)).toBe('settled')
    expect(tile.wantsFrames()).toBe(false)
    tile.view(false)
    expect(tile.engine()).toBe('none')
    // Back in view it is in the engine again, settled at once: its frames have been shown.
    tile.view(true)
    expect(tile.engine()).toBe('settled')
  })

  it('watches a long animation for as long as it is read to play, again from the start after leaving the view', () => {
    const tile = addressedTile({ animates: true, playMilliseconds: longestPlay })
    tile.loaded()
    const frames = paintFrames + Math.ceil(longestPlay / 16) + 1
    tile.view(true)
    tile.decoded(tile.decodeAsked())
    for (let i = 1; i <= frames - 10; i += 1) tile.frame(i * 16)
    expect(tile.engine()).toBe('engine')
    tile.view(false)
    // Painted already: the play is watched from the first frame back in view.
    const wanted = watched(tile, Math.ceil(longestPlay / 16) + 1, 100_000)
    expect(wanted.slice(0, -1).every((engine) => engine === 'engine')).toBe(true)
    expect(wanted.at(-1)).toBe('settled')
  })

  it('stays in it once painted until it is known whether it animates', () => {
    const tile = addressedTile()
    tile.loaded()
    expect(watched(tile, paintFrames + 2)).toEqual(Array(paintFrames + 2).fill('engine'))
    tile.animation(still)
    expect(tile.engine()).toBe('none')
  })

  it('leaves the engine at once when the tile goes, whatever it was doing', () => {
    for (const step of ['ready', 'addressed', 'in view', 'animating']) {
      const tile = makeImgPresence()
      tile.ready()
      tile.animation(moving)
      tile.near(true)
      if (step !== 'ready') tile.addressed()
      if (step === 'in view' || step === 'animating') tile.loaded()
      if (step === 'animating') watched(tile, paintFrames + 3)
      else if (step === 'in view') tile.view(true)
      expect(tile.engine()).toBe('engine')
      tile.gone()
      expect([step, tile.engine(), tile.wantsAddress(), tile.wantsDecode(), tile.wantsFrames()]).toEqual([step, 'none', false, false, false])
    }
  })
})
