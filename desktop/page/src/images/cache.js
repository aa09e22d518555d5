// The image cache: each picture loaded once however many parts of the page
// hold it ("TestFlow", "DiamondTable", "PreviewTable", "Shell"), and freed when
// the last of them lets go. Reads go through the governor's disk resource and
// native decodes through its core resource; engine decodes start at once.
//
// Every promise the cache answers resolves with the record; a read or decode
// that failed leaves its failure in the record's `error`. So does a drawing
// too large to draw (drawing_limit.js). A picture the engine decoded but drew
// nothing of is drawn by the core instead, or fails when the core can draw
// nothing of it either (undrawn_pictures.js). So does a picture the web
// engine ended on before (engine_handover.js), which is not read again, and
// one whose bytes show it would end the engine (engine_faults.js).
//
// Drawings, and raster pictures too large for the engine to decode without
// holding the page, are drawn by the core at the size their holder shows them
// and drawn again, sharper, when it asks for more (drawn_at_size.js). A
// picture the engine decodes counts as in the engine from its decode until a
// holder has painted it on the screen, and an animation for as long as it is
// shown, settled once its frames have shown through (cacheOnScreen).

import { pathExtension, pictureKind, typeRow } from '../lib/file_types.js'
import { logLoad } from '../lib/log.js'
import { platformName } from '../lib/platform.js'
import { point } from '../window/point.js'
import { pictureAnimation } from './animation.js'
import { isDrawing, pictureRead } from './drawing_limit.js'
import { asksForMore, coreDrawsRaster, drawnSize, drawRequest, largerThanEngine, makeRedraws } from './drawn_at_size.js'
import { decodedWithin } from './engine_decode.js'
import { engineFault } from './engine_faults.js'
import { engineHandover } from './engine_handover.js'
import { coreResource, diskResource, govern } from './governor.js'
import { uprightCanvas, upright, pageTurn } from './orientation.js'
import { pictureHeader, webpOrientation } from './picture_header.js'
import { displayGamut, thumbnailNatural, thumbnailRender } from './thumbnail_commands.js'
import { readThumbnailReply, replyCanvas } from './thumbnail_reply.js'
import { coreReadsUndecoded, drawnByCore, drawnByCoreUndecoded, drawnInstead, undecodedReason } from './undrawn_pictures.js'
import { failureWords } from '../lib/text.js'

const releasedWhileLoading = 'released while loading'

// The load row's note of a raster picture the core drew at the size shown.
export const drawnAtSizeNote = 'drawn by the core at the size shown'

// `CachedImage` records by path, and the bytes they hold.
const records = new Map()
const totals = { blobs: 0, pixels: 0 }

const now = () => performance.now()

// A record that has left the cache (or was replaced by a newer one for the
// same path) must not be logged as loaded, nor keep what it made.
const isCurrent = (record) => records.get(record.path) === record

function makeRecord(path) {
  const native = pictureKind(pathExtension(path), platformName()) === 'native'
  return {
    path,
    native,
    blob: undefined,
    header: undefined,
    turn: upright,
    // Whether it animates where the engine shows it, and how long its frames
    // take once through (animation.js).
    animated: false,
    playMilliseconds: 0,
    // Drawn by the core at the size shown: a native drawing from the start, a
    // raster picture once its header shows it too large for the engine.
    atSize: native && isDrawing(path),
    // The spread the core refused to draw it at: never asked for again.
    refusedSpread: Infinity,
    redraws: undefined,
    // The holders showing it (cacheOnScreen) and the engine's hold on it.
    screens: new Set(),
    engineRelease: undefined,
    engineHanding: undefined,
    decodingInEngine: false,
    url: '',
    element: undefined,
    natural: undefined,
    blobBytes: 0,
    pixelBytes: 0,
    references: new Map(),
    requested: now(),
    loaded: 0,
    rendered: 0,
    error: undefined,
    reading: undefined,
    decoding: undefined,
  }
}

function setPixels(record, element, natural, bytes) {
  record.element = element
  record.rendered = now()
  record.natural = natural
  record.pixelBytes = bytes
  totals.pixels += bytes
}

// Logs the load row, or frees what a record made after it was let go.
function finish(record, note) {
  if (isCurrent(record)) {
    logLoad(record, note)
  } else {
    logLoad(record, releasedWhileLoading)
    cacheFree(record)
  }
}

async function cacheRead(record) {
  try {
    const refusal = await engineHandover().refusal(record.path)
    if (refusal) throw refusal
    const bytes = await govern(diskResource, () => pictureRead(record.path))
    const fault = engineFault(record.path, bytes)
    if (fault) throw fault
    record.loaded = now()
    record.header = pictureHeader(bytes)
    record.atSize = record.header !== undefined && largerThanEngine(record.header) && coreDrawsRaster(bytes)
    const animation = pictureAnimation(bytes)
    record.animated = animation.animates
    record.playMilliseconds = animation.playMilliseconds
    record.turn = await pageTurn(webpOrientation(bytes))
    // The answer's own buffer becomes the blob: no copy of the bytes here.
    record.blob = new Blob([bytes], { type: typeRow(pathExtension(record.path))?.mime ?? 'application/octet-stream' })
    record.blobBytes = record.blob.size
    totals.blobs += record.blobBytes
    record.url = URL.createObjectURL(record.blob)
  } catch (failure) {
    record.loaded ||= now()
    record.error = failure
  }
  if (!isCurrent(record)) finish(record)
  else if (!record.decoding) logLoad(record, 'bytes only')
  return record
}

const newCanvas = () => document.createElement('canvas')

async function decodedImage(url) {
  const image = document.createElement('img')
  image.decoding = 'async'
  image.src = url
  try {
    await decodedWithin(image)
  } catch (failure) {
    image.removeAttribute('src')
    throw failure
  }
  return image
}

async function cacheDecode(record, spread) {
  const readBefore = record.loaded > 0
  await record.reading
  if (!record.url) return record
  if (record.atSize) return cacheAtSize(record, spread, drawnAtSizeNote)
  let note = readBefore ? 'decoded later' : undefined
  // The decode's own hand-over lasts until the decode has ended, and on for
  // a holder that has put the picture on the screen meanwhile.
  record.decodingInEngine = true
  try {
    record.engineRelease = await engineHandover().handOver(record.path)
    const image = await decodedImage(record.url)
    const natural = point(image.naturalWidth, image.naturalHeight)
    let instead
    try {
      instead = await drawnInstead(record.path, image, natural)
    } catch (failure) {
      image.removeAttribute('src')
      throw failure
    }
    if (instead) {
      image.removeAttribute('src') // the engine's empty picture goes; the core's stands for it
      setPixels(record, instead.element, instead.natural, instead.bytes)
      note = drawnByCore
    } else if (record.turn !== upright) {
      // A picture the engine left as stored is drawn upright once into a
      // canvas that stands for it, as a native one is.
      const canvas = uprightCanvas(image, natural, record.turn, newCanvas)
      if (canvas) {
        image.removeAttribute('src')
        setPixels(record, canvas, point(canvas.width, canvas.height), canvas.width * canvas.height * 4)
      } else {
        setPixels(record, image, natural, natural.x * natural.y * 4)
      }
    } else {
      setPixels(record, image, natural, natural.x * natural.y * 4)
    }
  } catch (failure) {
    record.error = failure
  } finally {
    record.decodingInEngine = false
    letGoOfEngine(record)
  }
  // A bitmap the engine could not decode, the core's own reader draws, at
  // the size shown as a picture too large for the engine is.
  if (record.error && coreReadsUndecoded(record.path, record.error)) {
    const engineFailure = record.error
    record.error = undefined
    record.atSize = true
    return cacheAtSize(record, spread, drawnByCoreUndecoded, undecodedReason(failureWords(engineFailure)))
  }
  finish(record, note)
  return record
}

// The core decodes the picture at its own size; its pixels are painted once
// into a canvas that stands for the picture from then on. A drawing is drawn
// at the size shown instead.
async function cacheNative(record, spread) {
  if (record.atSize) return cacheAtSize(record, spread, 'native')
  try {
    const gamut = displayGamut()
    const bytes = await govern(coreResource, () => thumbnailNatural(record.path, gamut))
    record.loaded = now()
    if (isCurrent(record)) {
      const reply = readThumbnailReply(bytes)
      setPixels(record, replyCanvas(reply, gamut), point(reply.naturalWidth, reply.naturalHeight), reply.width * reply.height * 4)
    }
  } catch (failure) {
    record.loaded ||= now()
    record.error = failure
  }
  finish(record, 'native')
  return record
}

// The core's pixels of the record drawn for `spread`, as a canvas: {canvas,
// natural, bytes}.
async function coreDrawn(record, spread) {
  const gamut = displayGamut()
  const screen = point(globalThis.screen?.width ?? 1920, globalThis.screen?.height ?? 1080)
  const drawing = isDrawing(record.path)
  const { command, args } = drawRequest({ path: record.path, natural: record.natural, drawing, spread, screen, gamut })
  const reply = readThumbnailReply(await govern(coreResource, () =>
    command === 'thumbnail_natural' ? thumbnailNatural(args.path, gamut, args.scale) : thumbnailRender(args)))
  return {
    canvas: replyCanvas(reply, gamut),
    natural: point(reply.naturalWidth, reply.naturalHeight),
    bytes: reply.width * reply.height * 4,
  }
}

// The first drawing of a picture the core draws at the size shown.
// reasonFor(the core's reason), when given, is the failure of one it cannot draw.
async function cacheAtSize(record, spread, note, reasonFor = undefined) {
  try {
    const drawn = await coreDrawn(record, spread)
    record.loaded ||= now()
    if (isCurrent(record)) setPixels(record, drawn.canvas, drawn.natural, drawn.bytes)
    else drawn.canvas.width = drawn.canvas.height = 0
  } catch (failure) {
    record.loaded ||= now()
    record.error = reasonFor ? reasonFor(failureWords(failure)) : failure
  }
  finish(record, note)
  return record
}

const sizeOf = (canvas) => point(canvas.width, canvas.height)

// Whether the record, drawn at a size, would be drawn with more pixels for
// `spread`, and what it would come to.
function sharperSize(record, spread) {
  if (!record.atSize || record.error || record.element?.tagName !== 'CANVAS' || !record.natural) return undefined
  const { size } = drawnSize(record.natural, spread, { enlarges: isDrawing(record.path) })
  return asksForMore(sizeOf(record.element), size, record.refusedSpread) ? size : undefined
}

// Draws the record again for `spread` and swaps the new canvas in where the
// old one stands (same class, same style), which is then emptied. A refusal
// keeps the picture as it is, and the spread is not asked for again.
async function redraw(record, spread) {
  const size = sharperSize(record, spread)
  if (!size || !isCurrent(record)) return
  const asked = now()
  let drawn
  try {
    drawn = await coreDrawn(record, spread)
  } catch (failure) {
    record.refusedSpread = Math.min(record.refusedSpread, size.x + size.y)
    logLoad({ ...record, error: undefined, loaded: asked, requested: asked, rendered: now() },
      `not drawn sharper: ${failureWords(failure)}`)
    return
  }
  const old = record.element
  if (!isCurrent(record) || !old) {
    drawn.canvas.width = drawn.canvas.height = 0
    return
  }
  drawn.canvas.className = old.className
  drawn.canvas.style.cssText = old.style.cssText
  old.replaceWith(drawn.canvas)
  old.width = old.height = 0
  totals.pixels += drawn.bytes - record.pixelBytes
  record.element = drawn.canvas
  record.pixelBytes = drawn.bytes
  logLoad({ ...record, loaded: asked, requested: asked, rendered: now() },
    `drawn again at ${drawn.canvas.width}x${drawn.canvas.height}`)
}

// Asks for the picture at `path`, drawn at a size, to be drawn again when
// `spread` (the width plus height it is shown at, device pixels) asks for more
// pixels than it has; nothing for a picture the engine decodes whole, or for
// fewer. One redraw runs at a time and the latest ask wins.
export function cacheSharpen(path, spread) {
  const record = records.get(path)
  if (!record || !sharperSize(record, spread)) return
  record.redraws ??= makeRedraws((asked) => redraw(record, asked))
  record.redraws.ask(spread)
}

// The spread a picture is drawn at when its holder names none: the screen's.
const screenSpread = () =>
  ((globalThis.screen?.width ?? 1920) + (globalThis.screen?.height ?? 1080)) * (globalThis.devicePixelRatio || 1)

// Takes one reference for the holder, loading the path when the cache does
// not have it. Answers the promise of the read with `decode: false`, else of
// the decode (started here when nobody asked for one yet). `spread` is the
// width plus height, in device pixels, that the holder shows the picture at:
// the size a picture drawn at a size is first drawn at.
export function cacheHold(path, holder, { decode = true, spread = screenSpread() } = {}) {
  let record = records.get(path)
  if (!record) {
    record = makeRecord(path)
    records.set(path, record)
    if (record.native) {
      record.reading = record.decoding = cacheNative(record, spread)
    } else {
      record.reading = cacheRead(record)
    }
  }
  record.references.set(holder, (record.references.get(holder) ?? 0) + 1)
  if (decode === false) return record.reading
  record.decoding ??= cacheDecode(record, spread)
  return record.decoding
}

// Gives the engine's hold on the record back unless its decode runs, or a
// holder shows its engine image and has not seen it painted (or it animates).
function letGoOfEngine(record) {
  if (record.decodingInEngine) return
  if (isCurrent(record) && record.element?.tagName === 'IMG' && record.screens.size > 0) return
  const release = record.engineRelease
  record.engineRelease = undefined
  release?.()
}

// Hands the record's engine image over again for a holder that shows it,
// unless the engine holds it still.
async function holdEngine(record) {
  if (record.engineRelease || !isCurrent(record) || record.element?.tagName !== 'IMG' || record.screens.size === 0) return
  record.engineHanding ??= engineHandover()
    .handOver(record.path)
    .then((release) => {
      record.engineRelease = release
      letGoOfEngine(record)
    })
    .catch(() => {}) // a picture refused since it was decoded: nothing is handed over
    .finally(() => {
      record.engineHanding = undefined
    })
  await record.engineHanding
}

// A holder puts the picture at `path` (one it holds) on the screen, now or
// once its decode ends. Answers {ready, painted, playMilliseconds, played,
// hidden}: `ready` settles once the engine may paint it (the core has heard
// of it); painted() is called when the holder has shown it for a frame or
// two, played() when it has shown an animation's frames for
// playMilliseconds() (undefined for a still picture, or once hidden), and
// hidden() when it takes it off the screen. A picture the engine decodes
// counts as in the engine until every holder showing it has seen it painted,
// and an animation for as long as one shows it, so that an ending meanwhile
// names it; once its frames have shown through it is settled, so that it
// keeps no suspect waiting (engine_handover.js). The pixels of a canvas are
// the page's own and never count.
export function cacheOnScreen(path) {
  const record = records.get(path)
  if (!record) throw new Error(`put on the screen a path the cache does not have: ${path}`)
  const handle = {}
  record.screens.add(handle)
  const shown = () => record.screens.has(handle)
  const off = () => {
    if (record.screens.delete(handle)) letGoOfEngine(record)
  }
  const ready = Promise.resolve(record.decoding ?? record.reading).then(() => holdEngine(record))
  return {
    ready,
    painted: () => {
      if (!record.animated) off()
    },
    playMilliseconds: () => (record.animated && shown() ? record.playMilliseconds : undefined),
    played: () => {
      if (record.animated && shown()) record.engineRelease?.settle?.()
    },
    hidden: off,
  }
}

// Gives back one of the holder's references; the last one frees the record.
export function cacheRelease(path, holder) {
  const record = records.get(path)
  if (!record) throw new Error(`released a path the cache does not have: ${holder} released ${path}`)
  const count = record.references.get(holder)
  if (!count) throw new Error(`released a path this holder never needed: ${holder} released ${path}`)
  if (count > 1) {
    record.references.set(holder, count - 1)
    return
  }
  record.references.delete(holder)
  if (record.references.size > 0) return
  records.delete(path)
  cacheFree(record)
}

// Lets go of everything the record made. Loading still under way for it ends
// in the "released while loading" branch, which calls this again.
function cacheFree(record) {
  record.screens.clear()
  letGoOfEngine(record)
  const element = record.element
  if (element) {
    element.remove()
    if (element.tagName === 'CANVAS') {
      element.width = 0
      element.height = 0
    } else {
      element.removeAttribute('src')
    }
  }
  record.element = undefined
  if (record.url) URL.revokeObjectURL(record.url)
  record.url = ''
  record.blob = undefined
  totals.blobs -= record.blobBytes
  totals.pixels -= record.pixelBytes
  record.blobBytes = 0
  record.pixelBytes = 0
}

// {count: records, blobs: bytes of files, pixels: bytes of decoded pictures}.
export function cacheTotals() {
  return { count: records.size, blobs: totals.blobs, pixels: totals.pixels }
}
