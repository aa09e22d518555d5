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

import { pathExtension, pictureKind, typeRow } from '../lib/file_types.js'
import { logLoad } from '../lib/log.js'
import { platformName } from '../lib/platform.js'
import { point } from '../window/point.js'
import { pictureRead } from './drawing_limit.js'
import { engineFault } from './engine_faults.js'
import { engineHandover } from './engine_handover.js'
import { coreResource, diskResource, govern } from './governor.js'
import { uprightCanvas, upright, pageTurn } from './orientation.js'
import { pictureHeader, webpOrientation } from './picture_header.js'
import { displayGamut, thumbnailNatural } from './thumbnail_commands.js'
import { readThumbnailReply, replyCanvas } from './thumbnail_reply.js'
import { drawnByCore, drawnByCoreUndecoded, drawnInstead, drawnUndecoded } from './undrawn_pictures.js'

const releasedWhileLoading = 'released while loading'

// `CachedImage` records by path, and the bytes they hold.
const records = new Map()
const totals = { blobs: 0, pixels: 0 }

const now = () => performance.now()

// A record that has left the cache (or was replaced by a newer one for the
// same path) must not be logged as loaded, nor keep what it made.
const isCurrent = (record) => records.get(record.path) === record

function makeRecord(path) {
  return {
    path,
    native: pictureKind(pathExtension(path), platformName()) === 'native',
    blob: undefined,
    header: undefined,
    turn: upright,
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
    await image.decode()
  } catch (failure) {
    image.removeAttribute('src')
    throw failure
  }
  return image
}

async function cacheDecode(record) {
  const readBefore = record.loaded > 0
  await record.reading
  if (!record.url) return record
  let note = readBefore ? 'decoded later' : undefined
  let release
  try {
    release = await engineHandover().handOver(record.path)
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
    // A bitmap the engine could not decode, the core's own reader draws.
    try {
      const instead = await drawnUndecoded(record.path, failure)
      if (instead) {
        record.error = undefined
        setPixels(record, instead.element, instead.natural, instead.bytes)
        note = drawnByCoreUndecoded
      }
    } catch (coreFailure) {
      record.error = coreFailure
    }
  } finally {
    release?.()
  }
  finish(record, note)
  return record
}

// The core decodes the picture at its own size; its pixels are painted once
// into a canvas that stands for the picture from then on.
async function cacheNative(record) {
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

// Takes one reference for the holder, loading the path when the cache does
// not have it. Answers the promise of the read with `decode: false`, else of
// the decode (started here when nobody asked for one yet).
export function cacheHold(path, holder, { decode = true } = {}) {
  let record = records.get(path)
  if (!record) {
    record = makeRecord(path)
    records.set(path, record)
    if (record.native) {
      record.reading = record.decoding = cacheNative(record)
    } else {
      record.reading = cacheRead(record)
    }
  }
  record.references.set(holder, (record.references.get(holder) ?? 0) + 1)
  if (decode === false) return record.reading
  record.decoding ??= cacheDecode(record)
  return record.decoding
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
