// Drawings the web engine lays out itself, shape by shape: what one costs
// follows how many shapes the file holds, not the size of the picture, so a
// single file of hundreds of thousands of shapes can hold the web process for
// minutes and take gigabytes, until the engine's memory limit ends it and
// every picture of the page with it. A drawing above the limit is not read or
// drawn: it fails like a damaged picture, with the reason, and is shown as
// the placeholder. Icons and diagrams are kilobytes to a few megabytes and
// stay well under it.

import { diskRead, diskStat } from '../folders/disk.js'
import { pathExtension } from '../lib/file_types.js'
import { sizeText } from '../lib/text.js'

const mebibyte = 1024 * 1024

// The types the engine draws as documents of shapes rather than as pixels.
export const drawingTypes = new Set(['.svg'])

// The largest drawing the engine is given, in bytes.
export const drawingLimit = 4 * mebibyte

export const isDrawing = (path) => drawingTypes.has(pathExtension(path))

// Why a drawing of `size` bytes is not drawn, or undefined when it is.
export function drawingRefusal(size) {
  if (!(size > drawingLimit)) return undefined
  return `too large to draw, ${sizeText(size)}: drawings are drawn up to ${drawingLimit / mebibyte} MB`
}

// The file's bytes, as disk_read answers them; a drawing above the limit
// fails with the reason before it is read (and after, should it have grown
// in between), so its bytes never reach the engine.
export async function pictureRead(path) {
  if (!isDrawing(path)) return diskRead(path)
  const before = drawingRefusal((await diskStat(path)).size)
  if (before) throw before
  const bytes = await diskRead(path)
  const after = drawingRefusal(bytes.byteLength)
  if (after) throw after
  return bytes
}
