import { describe, expect, it } from 'vitest'
import { loadFailed } from './load_watch.js'

const path = '/clips/b.avi'

// The readings libmpv 0.35.1 gave, with keep-open=yes, from the moment
// loadfile answered: idle-active, playlist-pos, playlist/0/filename.
describe('a load the player gave up on', () => {
  it.each([
    ['before the load begins, while the file opens, and as it plays to its end and past it', ['no', '0', path], false],
    ['as the failed load ends, before the player is idle', ['no', '-1', path], false],
    ['after Stop: the playlist is empty', ['yes', '-1', ''], false],
    ['another file given up on', ['yes', '-1', '/clips/a.avi'], false],
    ['no answer yet for any of them', ['', '', ''], false],
    ['given up on: idle, the file in the playlist and none current', ['yes', '-1', path], true],
  ])('%s', (_, reading, failed) => {
    expect(loadFailed(reading, path)).toBe(failed)
  })
})
