// A stand-in for the web engine's picture work in happy-dom: object addresses
// that remember their blob, image elements and createImageBitmap that
// "decode" the test's picture descriptions (see picture_core.js), 2D contexts
// that record what is drawn on them, and ImageData. Call it in a test's
// beforeEach.

import { vi } from 'vitest'

const decoder = new TextDecoder()

export function fakeEngine() {
  // decodeHold: when set, a function whose promise each decode waits for
  // once it has its bytes.
  // bitmaps: every bitmap createImageBitmap made, in order.
  const engine = { blobs: new Map(), made: [], revoked: [], draws: [], contexts: [], bitmaps: [], decodeHold: undefined }
  let next = 0
  vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
    next += 1
    const url = `blob:vamu/${next}`
    engine.blobs.set(url, blob)
    engine.made.push(url)
    return url
  })
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => {
    engine.blobs.delete(url)
    engine.revoked.push(url)
  })
  // Object addresses made and not yet revoked.
  engine.live = () => engine.made.filter((url) => engine.blobs.has(url))

  const naturals = new WeakMap()
  for (const side of ['naturalWidth', 'naturalHeight']) {
    Object.defineProperty(HTMLImageElement.prototype, side, {
      configurable: true,
      get() {
        const natural = naturals.get(this)
        return natural ? natural[side] : 0
      },
    })
  }
  // Read once it has its size, as the engine's element is.
  Object.defineProperty(HTMLImageElement.prototype, 'complete', {
    configurable: true,
    get() {
      return naturals.has(this)
    },
  })
  vi.spyOn(HTMLImageElement.prototype, 'decode').mockImplementation(async function decode() {
    const blob = engine.blobs.get(this.getAttribute('src'))
    if (!blob) throw new Error('EncodingError: the source image cannot be decoded (no bytes)')
    const picture = JSON.parse(decoder.decode(await blob.arrayBuffer()).trim())
    await engine.decodeHold?.()
    if (picture.damaged) throw new Error('EncodingError: the source image cannot be decoded')
    // The engine leaves the decode of some damaged GIFs pending for good.
    if (picture.undecoded) await new Promise(() => {})
    naturals.set(this, { naturalWidth: picture.width, naturalHeight: picture.height, blank: picture.blank })
  })

  // An image element given an address loads it as the engine does: its
  // size from the header, a load event, and no pixels decoded; an error
  // event for an address with no bytes or a picture the engine cannot read.
  const source = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src')
  vi.spyOn(HTMLImageElement.prototype, 'src', 'set').mockImplementation(function setSource(url) {
    source.set.call(this, url)
    const blob = engine.blobs.get(url)
    const load = async () => {
      const picture = blob ? JSON.parse(decoder.decode(await blob.arrayBuffer()).trim()) : { damaged: true }
      if (this.getAttribute('src') !== url) return
      if (picture.damaged) {
        this.dispatchEvent(new Event('error'))
        return
      }
      naturals.set(this, { naturalWidth: picture.width, naturalHeight: picture.height, blank: picture.blank })
      this.dispatchEvent(new Event('load'))
    }
    setTimeout(load)
  })

  vi.stubGlobal('createImageBitmap', async (blob, options) => {
    if (!(blob instanceof Blob)) throw new Error('TypeError: not a source createImageBitmap takes')
    const picture = JSON.parse(decoder.decode(await blob.arrayBuffer()).trim())
    await engine.decodeHold?.()
    if (picture.damaged) throw new Error('EncodingError: the source image cannot be decoded')
    const bitmap = {
      width: options?.resizeWidth ?? picture.width, height: options?.resizeHeight ?? picture.height,
      blank: picture.blank, options, closed: false,
      close() {
        this.closed = true
        this.width = 0
        this.height = 0
      },
    }
    engine.bitmaps.push(bitmap)
    return bitmap
  })

  // Every context records its canvas's draws into engine.draws, in order.
  const painted = new WeakSet()
  const blankSource = (source) => source.tagName === 'IMG' ? !naturals.get(source) || naturals.get(source).blank
    : source.tagName === undefined && source.blank === true
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function getContext(kind, options) {
    const canvas = this
    const context = {
      canvas,
      options,
      imageSmoothingEnabled: true,
      imageSmoothingQuality: 'low',
      transform: [1, 0, 0, 1, 0, 0],
      saved: [],
      save() { this.saved.push(this.transform) },
      restore() { this.transform = this.saved.pop() ?? [1, 0, 0, 1, 0, 0] },
      setTransform(...m) { this.transform = m },
      drawImage(source, ...place) {
        engine.draws.push({ canvas, source, place, quality: this.imageSmoothingQuality, sourceSize: [source.width, source.height], transform: this.transform })
        if (!blankSource(source)) painted.add(canvas)
      },
      putImageData(image, x, y) {
        engine.draws.push({ canvas, image, place: [x, y] })
        painted.add(canvas)
      },
      getImageData(x, y, width, height) {
        const data = new Uint8ClampedArray(width * height * 4)
        if (painted.has(canvas)) data.fill(255)
        return new ImageData(data, width, height)
      },
    }
    engine.contexts.push(context)
    return context
  })
  vi.stubGlobal('ImageData', class ImageData {
    constructor(data, width, height, settings) {
      if (data.length !== width * height * 4) throw new Error('IndexSizeError: the data is not width x height x 4 bytes')
      Object.assign(this, { data, width, height, colorSpace: settings?.colorSpace ?? 'srgb' })
    }
  })
  return engine
}
