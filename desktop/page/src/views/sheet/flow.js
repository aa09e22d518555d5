// One bucket's flow of thumbnails: a tile per file, each made by the web
// engine ("img"), the core ("native") or the page ("page"), through the
// governor so that a page of thousands fills in four at a time per resource.
// A flow that is discarded (its bucket left the page, or the fit or beam
// changed) lets its queued jobs pass through without calling anything and
// drops what its running jobs bring back. An "img" tile's bytes are read
// with the rest, but the engine gets them only once the tile is near the
// view (img_presence.js).

import { markRaw, reactive } from 'vue'
import { cacheHold, cacheRelease } from '../../images/cache.js'
import { coreResource, govern, webResource } from '../../images/governor.js'
import { displayGamut, thumbnailRender } from '../../images/thumbnail_commands.js'
import { paintReply, readThumbnailReply } from '../../images/thumbnail_reply.js'
import { decoderPool, workersUnavailable } from '../../images/decoder_pool.js'
import { isDrawing } from '../../images/drawing_limit.js'
import { decodedWithin } from '../../images/engine_decode.js'
import { engineHandover } from '../../images/engine_handover.js'
import { storedSize, upright, uprightDraw } from '../../images/orientation.js'
import { shownContext } from '../../images/picture_scaling.js'
import { coreReadTypes, drawnInstead, undecodedReason, undrawnReason } from '../../images/undrawn_pictures.js'
import { pathExtension } from '../../lib/file_types.js'
import { logBucket, logFailure, logThumb } from '../../lib/log.js'
import { nextFrame, platformName, shownPath } from '../../lib/platform.js'
import { beamLength, settingsStore } from '../../lib/settings.js'
import { point } from '../../window/point.js'
import { makeImgPresence } from './img_presence.js'
import { makeTileSight } from './tile_sight.js'
import { extendEdges, fitSize, halvedSize, headerSize, ownSize, pixelTarget, sizeCanvas, tileKind } from './tiles.js'
import { failureWords } from '../../lib/text.js'

export const flowHolder = 'TestFlow'
export const nothingDrawsIt = 'nothing on this platform can draw it'
export const engineCannotShowIt = 'the engine could not show it'
export const noSize = 'the picture has no size'

const now = () => performance.now()
const newCanvas = () => document.createElement('canvas')
const since = (start) => Math.round(now() - start)
// Failures from the core are texts; the page's own are errors.

// What a flow takes once, when it is made.
export function flowSettings() {
  return {
    fit: settingsStore.thumbnail.fit,
    beam: beamLength(),
    screen: point(globalThis.screen.width, globalThis.screen.height),
    gamut: displayGamut(),
    platform: platformName(),
    ratio: globalThis.devicePixelRatio || 1,
  }
}

// What a decoder worker needs of the flow's settings.
const sheetOf = ({ fit, beam, screen, ratio }) => ({ fit, beam, screen, ratio })

export function makeTile(file, platform) {
  return reactive({
    path: file.path,
    kind: tileKind(file.extension ?? pathExtension(file.path), platform),
    url: '',
    css: undefined,
    file: markRaw(file),
    natural: undefined,
  })
}

// files: the bucket's ImageEntry records; settings: flowSettings();
// canvasOf(tile) and imageOf(tile): the tile's canvas or image element while
// it is in the page; onBytes(total) and onRefused(count): the running figures;
// decoders: the decoder workers of "page" tiles (decoder_pool.js), none to
// decode them on the page's own thread; sight({onNear, onView}): what says
// which cells are near the view and in it (tile_sight.js), made at the start;
// frame(): the promise of the next animation frame's time.
export function makeFlow(files, settings, {
  canvasOf, imageOf = () => undefined, onBytes = () => {}, onRefused = () => {}, decoders = decoderPool(),
  handover = engineHandover(), sight = (callbacks) => makeTileSight(callbacks), frame = nextFrame,
}) {
  const tiles = files.map((file) => makeTile(file, settings.platform))
  const bytesOf = new Map()
  const imgHolds = []
  // Each "img" tile's way into the engine: {presence, record, begun, release
  // (while the core counts it in the engine), handing}, made with the flow,
  // so that what the observers say before its bytes are read is kept.
  const imgs = new Map(tiles.filter((tile) => tile.kind === 'img').map((tile) =>
    [tile, { presence: makeImgPresence(), record: undefined, begun: 0, release: undefined, handing: false }]))
  // Their cells, watched once the flow starts.
  const cells = new Map()
  let watcher
  let refused = 0
  let discarded = false

  const totalBytes = () => [...bytesOf.values()].reduce((sum, bytes) => sum + bytes, 0)
  const isGone = (canvas) => discarded || !canvas?.isConnected

  // A tile is refused once, whatever else later fails of it.
  const refusedTiles = new Set()
  function refuse(tile, reason) {
    if (discarded || refusedTiles.has(tile)) return
    refusedTiles.add(tile)
    const img = imgs.get(tile)
    if (img) {
      img.presence.gone()
      carryOut(tile)
    }
    tile.kind = 'refused'
    refused += 1
    onRefused(refused)
    if (bytesOf.delete(tile.path)) onBytes(totalBytes())
    logThumb({ hit: 'refused', path: tile.path, note: reason })
  }

  function size(tile, canvas, display, pixels) {
    bytesOf.set(tile.path, sizeCanvas(canvas, display, pixels, settings.ratio))
    onBytes(totalBytes())
  }

  // The core's thumbnail of the tile, at the size the sheet shows it.
  const coreThumbnail = (tile) => thumbnailRender({
    path: tile.path,
    fit: settings.fit,
    beam: settings.beam,
    screenWidth: settings.screen.x,
    screenHeight: settings.screen.y,
    backingPerCss: settings.ratio,
    gamut: settings.gamut,
  })

  // Paints the core's thumbnail (read: thumbnail_reply.js) on the tile's canvas.
  function paintCore(tile, canvas, read) {
    tile.natural = point(read.naturalWidth, read.naturalHeight)
    size(tile, canvas, fitSize(tile.natural, settings).display, point(read.width, read.height))
    const context = shownContext(canvas, { colorSpace: settings.gamut })
    paintReply(context, read)
    extendEdges(context, canvas, read.width, read.height)
  }

  async function nativeJob(tile) {
    if (discarded) return
    const begun = now()
    try {
      const reply = await coreThumbnail(tile)
      const canvas = canvasOf(tile)
      if (isGone(canvas)) return
      const read = readThumbnailReply(reply)
      paintCore(tile, canvas, read)
      logThumb({ hit: 'native', render: since(begun), bytes: canvas.width * canvas.height * 4, natural: `${read.width}x${read.height}`, path: tile.path })
    } catch (failure) {
      refuse(tile, failureWords(failure))
    }
  }

  // Holds its "web computation" place while the cache reads, then has the
  // picture decoded and scaled off the main thread, by a decoder worker
  // (page_decoder.js), and paints the thumbnail it hands back; where the page
  // has no workers, or they failed, it decodes here as they would. Either way
  // the decode is a bitmap of its own, closed once the canvas is painted: a
  // picture an image element decoded leaves the web engine about a megabyte
  // a camera photograph, however soon the element lets go; a closed bitmap
  // leaves nothing. The header's size, read first (from the bytes the cache
  // holds where it can, picture_header.js), lets a picture more than twice
  // its target's width be decoded straight to the size the halving steps
  // would bring it to.
  //
  // The picture is told to the core as handed to the engine while the cache
  // reads it, so that the report costs the sheet no wait of its own, and as
  // drawn once the job is over (engine_handover.js).
  //
  // A picture whose header shows it too large for the engine to decode
  // without holding gigabytes (the cache's `atSize`, drawn_at_size.js) is
  // drawn by the core instead, as a native tile: four workers decoding
  // 16384 by 16384 PNGs whole held four gigabytes in the web process.
  async function pageJob(tile) {
    if (discarded) return
    const begun = now()
    const holding = cacheHold(tile.path, flowHolder, { decode: false })
    const handing = handover.handOver(tile.path)
    handing.catch(() => {}) // a refused picture's read fails with the same reason
    let release
    try {
      const record = await holding
      if (isGone(canvasOf(tile))) return
      if (record.error) {
        refuse(tile, failureWords(record.error))
        return
      }
      if (record.atSize) {
        tile.kind = 'native'
        await govern(coreResource, () => nativeJob(tile))
        return
      }
      release = await handing
      if (isGone(canvasOf(tile))) return
      // The engine answers the size as stored of a picture it leaves the
      // page to turn.
      const header = record.header ?? storedSize(await headerSize(record.url), record.turn ?? upright)
      if (isGone(canvasOf(tile))) return
      const pool = isDrawing(tile.path) ? null : decoders
      let made
      if (pool?.usable()) {
        try {
          made = await decodedAway(tile, pool, record, header)
        } catch (failure) {
          if (failure !== workersUnavailable) throw failure
        }
      }
      if (made === undefined) made = await decodedHere(tile, record, header, record.turn ?? upright)
      if (made) logThumb({ hit: 'page', render: since(begun), bytes: made.x * made.y * 4, natural: `${made.x}x${made.y}`, path: tile.path })
    } catch (failure) {
      refuse(tile, failureWords(failure))
    } finally {
      cacheRelease(tile.path, flowHolder)
      // A job that ended before the engine got the picture lets it go once
      // the hand-over is through, without waiting for it.
      if (release) release()
      else handing.then((done) => done(), () => {})
    }
  }

  // The tile's natural size and canvas once its picture is known; false when
  // the flow has gone or the tile was refused.
  function sizeTile(tile, natural) {
    const canvas = canvasOf(tile)
    if (isGone(canvas)) return false
    if (!(natural.x > 0 && natural.y > 0)) {
      refuse(tile, noSize)
      return false
    }
    tile.natural = natural
    const { display, target } = pixelTarget(natural, settings)
    size(tile, canvas, display, target)
    return canvas
  }

  // A worker decodes and scales the picture; the page paints the thumbnail
  // it hands back, or has the core draw a picture the engine drew nothing
  // of. Answers the canvas's size, or false when nothing was painted.
  async function decodedAway(tile, pool, record, header) {
    let answer
    try {
      answer = await pool.decode({ blob: record.blob, header, turn: record.turn ?? upright, sheet: sheetOf(settings) })
    } catch (failure) {
      if (failure === workersUnavailable) throw failure
      return drawnByCoreUndecoded(tile, failure)
    }
    const picture = answer.picture
    try {
      if (isGone(canvasOf(tile))) return false
      if (answer.blank) return await drawnByCoreInstead(tile)
      const canvas = sizeTile(tile, answer.natural)
      if (!canvas) return false
      shownContext(canvas).drawImage(picture, 0, 0, canvas.width, canvas.height)
      return point(canvas.width, canvas.height)
    } finally {
      picture?.close()
    }
  }

  // A bitmap the engine failed to decode is drawn by the core's own reader;
  // any other picture is refused with the engine's reason.
  async function drawnByCoreUndecoded(tile, failure) {
    if (!coreReadTypes.has(pathExtension(tile.path))) throw failure
    return drawnByCoreInstead(tile, undecodedReason(failureWords(failure)))
  }

  // The core's thumbnail of a picture the engine drew nothing of (or could
  // not decode), at the tile's size as a native tile's; fails with the
  // reason (reasonFor the core's) when the core can draw nothing of it.
  async function drawnByCoreInstead(tile, reasonFor = undrawnReason) {
    let read
    try {
      read = readThumbnailReply(await govern(coreResource, () => coreThumbnail(tile)))
    } catch (failure) {
      throw reasonFor(failureWords(failure))
    }
    const canvas = canvasOf(tile)
    if (isGone(canvas)) return false
    paintCore(tile, canvas, read)
    return point(canvas.width, canvas.height)
  }

  // The same decode on the page's own thread (turn: the orientation the
  // engine leaves to the page, orientation.js).
  async function decodedHere(tile, record, header, turn) {
    const options = { imageOrientation: 'from-image' }
    if (header.x > 0 && header.y > 0) {
      const stored = storedSize(header, turn)
      const halved = halvedSize(stored, storedSize(pixelTarget(header, settings).target, turn))
      if (halved.x < stored.x) Object.assign(options, { resizeWidth: halved.x, resizeHeight: halved.y, resizeQuality: 'high' })
    }
    let bitmap
    try {
      bitmap = await createImageBitmap(record.blob, options)
    } catch (failure) {
      return drawnByCoreUndecoded(tile, failure)
    }
    let instead
    try {
      if (isGone(canvasOf(tile))) return false
      const decoded = point(bitmap.width, bitmap.height)
      // The same check as the cache's own decode makes: a picture the engine
      // drew nothing of is drawn from the core's pixels instead.
      instead = await drawnInstead(tile.path, bitmap, decoded)
      const picture = instead ? instead.element : bitmap
      const pictureSize = instead ? instead.natural : decoded
      // The core's drawing is upright already.
      const pictureTurn = instead ? upright : turn
      // A bitmap decoded smaller than the picture stands for its header's size.
      const natural = !instead && options.resizeWidth ? header : storedSize(pictureSize, pictureTurn)
      const canvas = sizeTile(tile, natural)
      if (!canvas) return false
      uprightDraw(shownContext(canvas), picture, pictureSize, point(canvas.width, canvas.height), pictureTurn, newCanvas)
      return point(canvas.width, canvas.height)
    } finally {
      bitmap.close()
      if (instead) instead.element.width = instead.element.height = 0
    }
  }

  // The engine shows the file's bytes itself; the hold lasts until the flow
  // is discarded. The bytes are read here; the engine gets them once the
  // tile is near the view (carryOut).
  async function imgJob(tile) {
    const begun = now()
    try {
      const holding = cacheHold(tile.path, flowHolder, { decode: false })
      imgHolds.push(tile.path)
      const record = await holding
      if (discarded) return
      if (record.error) {
        refuse(tile, failureWords(record.error))
        return
      }
      const img = imgs.get(tile)
      Object.assign(img, { record, begun })
      // The cache read whether it animates, and for how long, with its bytes.
      img.presence.animation({ animates: record.animated, playMilliseconds: record.playMilliseconds })
      img.presence.ready()
      carryOut(tile)
    } catch (failure) {
      logFailure('TestFlow: loading an img thumbnail', failure)
    }
  }

  // Does what the tile's presence answers: hands it over or lets it go,
  // settles it, gives it its address, and watches its decode and frames.
  function carryOut(tile) {
    const img = imgs.get(tile)
    if (!img || discarded) return
    const { presence } = img
    const wanted = presence.engine()
    if (wanted === 'none') {
      img.release?.()
      img.release = undefined
    } else if (!img.release) {
      if (!img.handing) handOver(tile, img)
    } else if (wanted === 'settled') {
      img.release.settle()
    }
    if (img.release && presence.wantsAddress()) {
      tile.url = img.record.url
      presence.addressed()
      logThumb({ hit: 'img', render: since(img.begun), path: tile.path })
    }
    if (presence.wantsDecode() || presence.wantsFrames()) watchFrames(tile)
  }

  function handOver(tile, img) {
    img.handing = true
    handover.handOver(tile.path).then(
      (release) => {
        img.handing = false
        if (discarded || tile.kind === 'refused') {
          release()
          return
        }
        img.release = release
        carryOut(tile)
      },
      (failure) => {
        img.handing = false
        refuse(tile, failureWords(failure))
      },
    )
  }

  // The tiles that wait for an animation frame: to ask their decode once
  // their element is in the page, and to count the frames they are shown.
  const framing = new Set()
  let framePending = false
  function watchFrames(tile) {
    framing.add(tile)
    if (framePending) return
    framePending = true
    frame().then(onFrame)
  }

  function onFrame(time) {
    framePending = false
    if (discarded) return
    const waiting = [...framing]
    framing.clear()
    for (const tile of waiting) {
      const img = imgs.get(tile)
      if (!img) continue
      const { presence } = img
      const element = imageOf(tile)
      if (presence.wantsDecode() && element) {
        const stretch = presence.decodeAsked()
        decodedWithin(element).catch(() => {}).then(() => {
          presence.decoded(stretch)
          carryOut(tile)
        })
      }
      presence.frame(time)
      carryOut(tile)
    }
  }

  // The cell of a tile, or null once it has left the page.
  function cellShown(tile, element) {
    const before = cells.get(tile)
    if (before === element) return
    if (before) watcher?.unwatch(before)
    if (!element) {
      cells.delete(tile)
      return
    }
    cells.set(tile, element)
    if (tile.kind === 'img') watcher?.watch(element, tile)
  }

  function watchCells() {
    watcher = sight({
      onNear: (tile, near) => {
        imgs.get(tile)?.presence.near(near)
        carryOut(tile)
      },
      onView: (tile, inView) => {
        imgs.get(tile)?.presence.view(inView)
        carryOut(tile)
      },
    })
    for (const [tile, element] of cells) if (tile.kind === 'img') watcher.watch(element, tile)
  }

  async function start() {
    const begun = now()
    try {
      for (const tile of tiles) if (tile.kind === 'refused') refuse(tile, nothingDrawsIt)
      watchCells()
      const ofKind = (kind) => tiles.filter((tile) => tile.kind === kind)
      await Promise.allSettled([
        ...ofKind('img').map(imgJob),
        ...ofKind('native').map((tile) => govern(coreResource, () => nativeJob(tile))),
        ...ofKind('page').map((tile) => govern(webResource, () => pageJob(tile))),
      ])
      if (discarded) return
      const count = (kind) => ofKind(kind).length
      logBucket({
        index: files.length,
        render: since(begun),
        bytes: totalBytes(),
        note: `${count('native')} native, ${count('page')} page, ${count('img')} img, ${count('refused')} refused`,
      })
    } catch (failure) {
      logFailure('TestFlow: filling a bucket', failure)
    }
  }

  // The engine has read an "img" tile's picture: its natural size is the
  // picture's own, and its display size the one the fit gives it (the beam
  // by the beam for a picture without one). Its pixels are yet to be painted.
  async function imgShown(tile) {
    if (discarded) return
    let natural
    try {
      natural = await ownSize(tile.url)
    } catch {
      refuse(tile, engineCannotShowIt)
      return
    }
    if (discarded || tile.kind === 'refused') return
    tile.natural = natural
    tile.css = natural.x === 0 || natural.y === 0 ? point(settings.beam, settings.beam) : fitSize(natural, settings).display
    imgs.get(tile)?.presence.loaded()
    carryOut(tile)
  }

  function imgFailed(tile) {
    refuse(tile, engineCannotShowIt)
  }

  async function copyPath(tile) {
    try {
      await navigator.clipboard.writeText(shownPath(tile.path))
    } catch (failure) {
      logFailure('TestFlow: copying a path', failure)
    }
  }

  // The canvases give their pixels back at once, and the image elements let
  // go of their pictures (every frame of an animation), rather than whenever
  // the engine collects the elements a page left behind. The elements are
  // taken at the discard, while the flow still knows them, and emptied by
  // letGo once they have left the document: a canvas resized in it has the
  // engine lay the page out again for it, and emptying a page of 2,000 in
  // place held the page's one thread for a good part of a page turn, when a
  // key pressed then waited.
  let leftBehind = []
  function discard() {
    if (discarded) return
    discarded = true
    leftBehind = tiles.flatMap((tile) => [canvasOf(tile), imageOf(tile)].filter(Boolean))
    for (const path of imgHolds.splice(0)) cacheRelease(path, flowHolder)
    for (const img of imgs.values()) {
      img.presence.gone()
      img.release?.()
      img.release = undefined
    }
    imgs.clear()
    watcher?.stop()
    cells.clear()
    framing.clear()
  }

  function letGo() {
    for (const element of leftBehind.splice(0)) {
      if (element.tagName === 'CANVAS') {
        element.width = 0
        element.height = 0
      } else {
        element.removeAttribute('src')
      }
    }
  }

  return { tiles, settings, start, discard, letGo, imgShown, imgFailed, cellShown, copyPath }
}
