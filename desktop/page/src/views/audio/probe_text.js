// What the audio panel's ask section says of a probed file: its format, its
// running time and the shape of its video.

import { dimensionText, spanClock } from '../../lib/text.js'
import { isQuarterTurn, libraryNumber } from './place.js'

// A number of seconds from the library as minutes, seconds and milliseconds;
// an empty text or one that is no number counts as 0.
export const secondsClock = (seconds) => spanClock((libraryNumber(String(seconds)) ?? 0) * 1000)

// The track list of a probe: the library's JSON text, "" for none.
export function probeTracks(text) {
  const tracks = JSON.parse(text === '' ? '[]' : text)
  return Array.isArray(tracks) ? tracks : []
}

// The first video track that is not a cover picture.
export const videoTrack = (tracks) => tracks.find((track) => track?.type === 'video' && track.albumart !== true)

const fixed3 = (value) => value.toFixed(3)
const isSet = (value) => typeof value === 'number' && !Number.isNaN(value)

// The parts, joined by " · ": format, running time, then what the video
// track says of its stored size, the ratio it shows at, its pixels' shape
// and its turn.
export function probeText(format, duration, track) {
  const parts = [format, duration > 0 ? secondsClock(duration) : 'no running time']
  if (!track) {
    parts.push('no video')
    return parts.join(' · ')
  }
  const w = track['demux-w']
  const h = track['demux-h']
  const par = track['demux-par']
  const rotation = track['demux-rotation']
  if (w > 0 && h > 0) {
    parts.push(`${dimensionText({ x: w, y: h })} stored`)
    const across = w * (isSet(par) ? par : 1)
    const ratio = isQuarterTurn(rotation) ? h / across : across / h
    parts.push(`shows ${fixed3(ratio)} to 1${isSet(par) ? '' : ' if its pixels are square, which its headers do not say'}`)
    if (isSet(par) && par !== 1) parts.push(`pixels ${fixed3(par)} wide`)
    if (isSet(rotation) && rotation !== 0) parts.push(`turned ${rotation}°`)
  }
  return parts.join(' · ')
}
