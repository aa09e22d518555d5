// Pictures the web engine decodes to the size their header gives and then
// draws nothing of. A JPEG or PNG cut short (a photograph missing its last
// bytes, as an interrupted card copy leaves it), or one holding little more
// than its header, decodes without a failure and draws as a wholly
// transparent picture of its full size: on the sheet a blank tile, on the
// table an empty card captioned with a size. So each decoded picture is
// drawn once, small, and when not one of its pixels shows, the core's own
// decoder draws it instead, from as much of the file as it can read: a
// photograph cut short shows every row its bytes hold, a picture the core
// reads whole shows as it is (a transparent one stays transparent), and one
// the core can draw nothing of fails with the core's reason.
//
// A bitmap the engine cannot decode at all (a header it does not read, as
// the 56-byte one between the Windows info header and V4) is drawn by the
// core's own bitmap reader the same way. Only bitmaps: that reader is ours,
// bounded and fuzzed, while a damaged file of another type would only be
// handed from one library's decoder to another's.

import { pathExtension } from '../lib/file_types.js'
import { point } from '../window/point.js'
import { isDrawing } from './drawing_limit.js'
import { coreResource, govern } from './governor.js'
import { displayGamut, thumbnailNatural } from './thumbnail_commands.js'
import { readThumbnailReply, replyCanvas } from './thumbnail_reply.js'
import { failureWords } from '../lib/text.js'

// The side of the sample the pixels are looked at in.
export const sampleSide = 32


export const undrawnReason = (coreReason) => `the engine drew nothing of it (${coreReason})`

// The load row's note of a picture the core drew in the engine's place.
export const drawnByCore = 'drawn by the core: the engine drew nothing of it'

// The types whose pictures the core draws where the engine fails to decode them.
export const coreReadTypes = new Set(['.bmp', '.dib'])

// Why a picture neither the engine nor the core could decode is refused.
export const undecodedReason = (engineReason) => (coreReason) =>
  `the engine could not decode it (${engineReason}), nor could the core (${coreReason})`

// The load row's note of a picture the core drew where the engine failed.
export const drawnByCoreUndecoded = 'drawn by the core: the engine could not decode it'

const newCanvas = () => document.createElement('canvas')

// Whether the decoded image (natural: its size) draws as nothing at all:
// every pixel of a sample of it fully transparent, or an image the engine
// refuses to draw. Nearest-pixel sampling keeps this to the sample's own
// pixels whatever the picture's size. Pixels the page may not read count as
// drawn: nothing is known against them.
export function drawsNothing(image, natural, makeCanvas = newCanvas) {
  const canvas = makeCanvas()
  canvas.width = Math.max(1, Math.min(sampleSide, natural.x))
  canvas.height = Math.max(1, Math.min(sampleSide, natural.y))
  try {
    const context = canvas.getContext('2d', { willReadFrequently: true })
    context.imageSmoothingEnabled = false
    try {
      context.drawImage(image, 0, 0, canvas.width, canvas.height)
    } catch {
      return true
    }
    let data
    try {
      data = context.getImageData(0, 0, canvas.width, canvas.height).data
    } catch {
      return false
    }
    for (let alpha = 3; alpha < data.length; alpha += 4) if (data[alpha] !== 0) return false
    return true
  } finally {
    canvas.width = 0
    canvas.height = 0
  }
}

// What stands for the engine's decoded picture at `path` (natural: its
// size): undefined when the engine drew something of it, so its own picture
// stands; else the core's drawing (coreDrawing). Drawings are left as the
// engine draws them: an empty drawing is a drawing.
export async function drawnInstead(path, image, natural) {
  if (isDrawing(path) || !(natural.x > 0 && natural.y > 0)) return undefined
  if (!drawsNothing(image, natural)) return undefined
  return coreDrawing(path)
}

// Whether the core draws the picture at `path` that the engine failed to
// decode (failure: the engine's error, a decode's, not a reason of the
// page's own, which are texts): a type the core reads itself. It draws it at
// the size shown, never its own: a damaged bitmap's header can claim half a
// gigapixel, whose rows the core reads as far as the file goes.
export const coreReadsUndecoded = (path, failure) =>
  typeof failure !== 'string' && coreReadTypes.has(pathExtension(path))

// The core's drawing of a picture the engine drew nothing of: {element: a
// canvas of the core's pixels at the picture's own size, natural, bytes: the
// pixels' bytes}. Fails with the reason (reasonFor the core's) when the core
// can draw nothing of it either.
export async function coreDrawing(path, reasonFor = undrawnReason) {
  const gamut = displayGamut()
  let answer
  try {
    answer = await govern(coreResource, () => thumbnailNatural(path, gamut))
  } catch (failure) {
    throw reasonFor(failureWords(failure))
  }
  const reply = readThumbnailReply(answer)
  return {
    element: replyCanvas(reply, gamut),
    natural: point(reply.naturalWidth, reply.naturalHeight),
    bytes: reply.width * reply.height * 4,
  }
}
