// The decoder workers of "page" thumbnails. The page's one script module is
// also the script of these workers: started as a worker, it answers decode
// requests and nothing else of the page runs (main.js mounts the page only
// outside a worker), so this module comes first in main.js and holds no
// more than the decode and its scaling.
//
// A request is {id, blob, header, turn, sheet}: the file's bytes, the
// picture's upright size as its header gives it ({x: 0, y: 0} when the
// engine could not read it), the orientation the engine leaves to the page
// (orientation.js; 1 when none) and the sheet's {fit, beam, screen, ratio}. The answer is {id,
// natural, picture} with the thumbnail as an ImageBitmap of its canvas's
// size (handed back, not copied), or {id, natural, blank: true} for a
// picture the engine drew nothing of (the page has the core draw it), or
// {id, natural} for a picture without a size, or {id, error} with the
// engine's reason.

import { drawsNothing } from './undrawn_pictures.js'
import { storedSize, upright, uprightDraw } from './orientation.js'
import { canvasSize, halvedSize, pixelTarget } from './picture_scaling.js'
import { point } from '../window/point.js'
import { failureWords } from '../lib/text.js'

export const inDecoderWorker =
  typeof globalThis.WorkerGlobalScope === 'function' && globalThis instanceof globalThis.WorkerGlobalScope


// engine: {decode(blob, options) answering an ImageBitmap, makeCanvas()
// answering an empty OffscreenCanvas}.
export async function decodeThumbnail({ blob, header, turn = upright, sheet }, engine) {
  // A picture more than twice its target's width is decoded straight to the
  // size the halving steps would bring it to: the engine then does a
  // fraction of the work, and the last step is still at most a factor of two.
  // The engine decodes as stored a picture it leaves to the page to turn.
  const options = { imageOrientation: 'from-image' }
  if (header.x > 0 && header.y > 0) {
    const stored = storedSize(header, turn)
    const halved = halvedSize(stored, storedSize(pixelTarget(header, sheet).target, turn))
    if (halved.x < stored.x) Object.assign(options, { resizeWidth: halved.x, resizeHeight: halved.y, resizeQuality: 'high' })
  }
  const bitmap = await engine.decode(blob, options)
  try {
    const decoded = point(bitmap.width, bitmap.height)
    // A bitmap decoded smaller than the picture stands for its header's size.
    const natural = options.resizeWidth ? header : storedSize(decoded, turn)
    if (decoded.x > 0 && decoded.y > 0 && drawsNothing(bitmap, decoded, engine.makeCanvas)) return { natural, blank: true }
    if (!(natural.x > 0 && natural.y > 0)) return { natural }
    const { display, target } = pixelTarget(natural, sheet)
    const size = canvasSize(display, target, sheet.ratio)
    const canvas = engine.makeCanvas()
    canvas.width = size.x
    canvas.height = size.y
    uprightDraw(canvas.getContext('2d'), bitmap, decoded, size, turn, engine.makeCanvas)
    const picture = canvas.transferToImageBitmap()
    // The canvas would otherwise take a blank picture of its size in place
    // of the one handed over.
    canvas.width = 0
    canvas.height = 0
    return { natural, picture }
  } finally {
    bitmap.close()
  }
}

// The answer to one request ({id, ...}), with the request's id; a failure
// answers its reason.
export async function answerRequest({ id, ...request }, engine) {
  try {
    return { id, ...(await decodeThumbnail(request, engine)) }
  } catch (failure) {
    return { id, error: failureWords(failure) }
  }
}

// A decode asks for four canvases, one after another (the sample that
// looks for pixels, the thumbnail and the two of the halving steps), and
// shrinks each to nothing when done with it. The worker makes four once and
// hands them out in turn: canvases made afresh for every picture would keep
// their engine's share outside the worker's script heap until a collection
// that the heap itself, holding little, seldom asks for.
export function canvasesInTurn(make, count = 4) {
  const canvases = []
  let turn = 0
  return () => {
    const index = turn % count
    turn += 1
    canvases[index] ??= make()
    return canvases[index]
  }
}

const workerEngine = {
  decode: (blob, options) => createImageBitmap(blob, options),
  makeCanvas: canvasesInTurn(() => new OffscreenCanvas(0, 0)),
}

// One request at a time reaches a worker (decoder_pool.js); the thumbnail
// goes back as a transfer, not a copy.
if (inDecoderWorker) {
  globalThis.onmessage = async (event) => {
    const reply = await answerRequest(event.data, workerEngine)
    globalThis.postMessage(reply, reply.picture ? [reply.picture] : [])
  }
}

// A decoder worker made from this very module: in a built page the page's
// one script module, whose policy allows it as the page's own.
export function startDecoderWorker() {
  return new Worker(import.meta.url, { type: 'module' })
}
