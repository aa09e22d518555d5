import { describe, expect, it } from 'vitest'
import { makeBucketMounts } from './bucket_mounts.js'

// Frames the test lets pass one at a time.
function frames() {
  const waiting = []
  const frame = () => new Promise((resolve) => waiting.push(resolve))
  const pass = async () => {
    for (const resolve of waiting.splice(0)) resolve()
    await Promise.resolve()
    await Promise.resolve()
  }
  return { frame, pass }
}

describe('the buckets in the document', () => {
  it.each([
    ['a first page: one bucket at once, then one a frame', [], ['a', 'b', 'c'], [['a'], ['a', 'b'], ['a', 'b', 'c']]],
    ['a page remade with two more buckets keeps the ones it had', ['a', 'b', 'c'], ['a', 'b', 'c', 'd', 'e'],
      [['a', 'b', 'c', 'd'], ['a', 'b', 'c', 'd', 'e']]],
    ['a bucket new between kept ones joins in its turn', ['a', 'c'], ['a', 'b', 'c', 'd'], [['a', 'c', 'b'], ['a', 'c', 'b', 'd']]],
    ['a page of fewer buckets keeps only those still on it', ['a', 'b', 'c'], ['b'], [['b']]],
    ['a page of other buckets starts over, a frame after the old ones left', ['a', 'b'], ['x', 'y'], [[], ['x'], ['x', 'y']]],
    ['a bucket new where another left joins a frame later', ['a', 'b'], ['b', 'c'], [['b'], ['b', 'c']]],
    ['an empty page holds none', ['a'], [], [[]]],
  ])('%s', async (_, before, after, steps) => {
    const { frame, pass } = frames()
    const mounts = makeBucketMounts(frame)
    mounts.pageChanged(before)
    for (let i = 0; i < before.length; i += 1) await pass()
    expect([...mounts.mounted.value]).toEqual(before)

    mounts.pageChanged(after)
    for (const step of steps) {
      expect([...mounts.mounted.value]).toEqual(step)
      await pass()
    }
    expect([...mounts.mounted.value]).toEqual(steps.at(-1))
  })

  it('stops growing a page that a newer one replaced', async () => {
    const { frame, pass } = frames()
    const mounts = makeBucketMounts(frame)
    mounts.pageChanged(['a', 'b', 'c'])
    mounts.pageChanged(['a', 'x'])
    await pass()
    await pass()
    expect([...mounts.mounted.value]).toEqual(['a', 'x'])
  })
})
