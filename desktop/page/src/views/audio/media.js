// The core's media commands, one wrapper each: the window's player
// (media_start, media_send, media_read, media_stop) and the short jobs on a
// file (media_probe, media_frame, media_version). Each passes its arguments
// under the core's keys and answers the core's answer, or rejects with its
// failure text.

import { invoke } from '../../bridge.js'
import { windowVideoMake } from '../../window/window_commands.js'

// {mpv, api, ffmpeg}: the library's versions.
export const mediaVersion = () => invoke('media_version')
// Makes the window's player with [name, value] options, in their order.
export const mediaStart = (options) => invoke('media_start', { options })
// Runs one library command, its name first.
export const mediaSend = (args) => invoke('media_send', { args })
// One property of the player as text; "" when the library has none.
export const mediaRead = (name) => invoke('media_read', { name })
export const mediaStop = () => invoke('media_stop')
// {duration, format, tracks}: three texts of the library.
export const mediaProbe = (path, seconds) => invoke('media_probe', { path, seconds })
// The frame at `at` seconds as {width, height, pixels}.
export const mediaFrame = async (path, at, seconds) => readFrameReply(await invoke('media_frame', { path, at, seconds }))

// The raw reply of media_frame: the width and the height as unsigned 32-bit
// little-endian numbers, then width x height RGBA pixels. The pixels are a
// view of the reply, not a copy.
export function readFrameReply(reply) {
  const bytes = reply instanceof ArrayBuffer ? new Uint8Array(reply)
    : ArrayBuffer.isView(reply) ? new Uint8Array(reply.buffer, reply.byteOffset, reply.byteLength) : undefined
  if (!bytes) throw new Error('media_frame: the answer is not raw bytes')
  if (bytes.length < 8) throw new Error(`media_frame: a reply of ${bytes.length} bytes holds no frame`)
  const header = new DataView(bytes.buffer, bytes.byteOffset, 8)
  const width = header.getUint32(0, true)
  const height = header.getUint32(4, true)
  const size = width * height * 4
  if (bytes.length - 8 < size) {
    throw new Error(`media_frame: a reply of ${bytes.length} bytes is short of a frame of ${width} by ${height}`)
  }
  return { width, height, pixels: new Uint8ClampedArray(bytes.buffer, bytes.byteOffset + 8, size) }
}

// The video child window from a rectangle of css pixels: the core takes
// backing pixels. Answers the child window's handle as decimal text.
export function videoSurfaceMake({ x, y, width, height }, ratio) {
  return windowVideoMake({
    x: Math.round(x * ratio),
    y: Math.round(y * ratio),
    width: Math.round(width * ratio),
    height: Math.round(height * ratio),
  })
}

// The player's options, in the order the library is given them: sound goes
// nowhere rather than failing on a machine without a sound card, the video
// takes the box's shape and no picture stands in for a sound file's cover;
// with a child window's handle the video is drawn into it, without one there
// is no video at all. The core takes these and no others, and adds itself
// what keeps a local file local: no web-video helper, no references
// followed, no protocol but local files.
export function playerOptions(handle) {
  return [
    ['audio-fallback-to-null', 'yes'],
    ['keepaspect', 'no'],
    ['audio-display', 'no'],
    ['keep-open', 'yes'],
    ['hwdec', 'auto-safe'],
    ...(handle !== '' ? [['vid', 'auto'], ['wid', handle]] : [['vid', 'no']]),
  ]
}
