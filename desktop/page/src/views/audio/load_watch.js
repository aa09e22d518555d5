// Whether the player gave up on the file it was asked to load. The core reads
// no event of the player, so this is told from its properties: from the
// moment loadfile answers, the playlist holds the file as its current entry,
// and the player is not idle, until the load ends; a load that failed leaves
// the file in the playlist with no current entry and the player idle.
// (Measured with libmpv 0.35.1 and keep-open=yes: the moment before the load
// begins already reads playlist-pos 0 and idle-active no, and a file that
// plays keeps both, to its end and past it.)

export const loadProperties = ['idle-active', 'playlist-pos', 'playlist/0/filename']

// `reading`: the texts of loadProperties, in their order.
export function loadFailed([idle, position, entry], path) {
  return idle === 'yes' && position === '-1' && entry === path
}

// The reason when the probe opens the file that the player could not.
export const playedNothing = 'the media library could not play it'
