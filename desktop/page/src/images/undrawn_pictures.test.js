// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { pictureCore } from './testdata/picture_core.js'

const state = vi.hoisted(() => ({ core: undefined }))
vi.mock('../bridge.js', () => ({ invoke: (name, args) => state.core.invoke(name, args) }))

const { drawnInstead, drawsNothing, sampleSide } = await import('./undrawn_pictures.js')

// A canvas whose context answers the given alpha for every pixel but the
// one at `lit` (which answers 255), and records what was drawn into it.
function sampleCanvas({ alpha = 0, lit = -1, drawFails = false, readFails = false } = {}) {
  const canvas = { width: 0, height: 0, drawn: [], sizes: [], put: [] }
  canvas.getContext = () => ({
    imageSmoothingEnabled: true,
    drawImage(image, ...place) {
      if (drawFails) throw new Error('InvalidStateError: the image is broken')
      canvas.drawn.push({ smoothing: this.imageSmoothingEnabled, place })
      canvas.sizes.push([canvas.width, canvas.height])
    },
    getImageData(x, y, width, height) {
      if (readFails) throw new Error('SecurityError: the canvas has been tainted')
      const data = new Uint8ClampedArray(width * height * 4)
      for (let i = 0; i < width * height; i += 1) data[i * 4 + 3] = i === lit ? 255 : alpha
      return { data, width, height }
    },
    putImageData(data, x, y) {
      canvas.put.push({ width: data.width, height: data.height, at: [x, y] })
    },
  })
  return canvas
}

const image = {}
const natural = (x, y) => ({ x, y })

describe('whether the engine drew anything of a picture', () => {
  it.each([
    ['every pixel transparent', {}, true],
    ['one opaque pixel, the last of the sample', { lit: sampleSide * sampleSide - 1 }, false],
    ['every pixel faint but not transparent', { alpha: 1 }, false],
    ['an image the engine refuses to draw', { drawFails: true }, true],
    ['pixels the page may not read', { readFails: true }, false],
  ])('%s', (_, behaviour, nothing) => {
    const canvas = sampleCanvas(behaviour)
    expect(drawsNothing(image, natural(2000, 1500), () => canvas)).toBe(nothing)
  })

  it.each([
    [natural(2000, 1500), [32, 32]],
    [natural(10, 3000), [10, 32]],
    [natural(1, 1), [1, 1]],
  ])('draws a %o picture into a sample of %o pixels, nearest pixel, and gives the sample back', (size, sample) => {
    const canvas = sampleCanvas({ alpha: 255 })
    drawsNothing(image, size, () => canvas)
    expect(canvas.sizes).toEqual([sample])
    expect(canvas.drawn).toEqual([{ smoothing: false, place: [0, 0, ...sample] }])
    expect([canvas.width, canvas.height]).toEqual([0, 0])
  })
})

describe('what stands for a decoded picture', () => {
  const cut = 'thumbnail: /p/header.jpg: VipsJpeg: Premature end of input file (0x88982F60)'
  beforeEach(() => {
    state.core = pictureCore({
      pictures: {
        '/p/header.jpg': { width: 2000, height: 1500, failure: cut },
        '/p/cut.jpg': { width: 400, height: 300 },
        '/p/clear.png': { width: 64, height: 64 },
        '/p/empty.svg': { width: 64, height: 64 },
      },
    })
    vi.spyOn(document, 'createElement')
  })
  // Every canvas made reads as transparent, as a picture the engine drew nothing of does.
  const blank = () => vi.mocked(document.createElement).mockImplementation(() => sampleCanvas())
  const naturals = () => state.core.calls.filter((call) => call.name === 'thumbnail_natural')

  it.each([
    ['a photograph cut short', '/p/cut.jpg', natural(400, 300)],
    ['a wholly transparent picture the core reads whole', '/p/clear.png', natural(64, 64)],
  ])('is the core\'s drawing of %s, at its own size, when the engine drew nothing of it', async (_, path, size) => {
    blank()
    const drawn = await drawnInstead(path, image, size)
    expect(drawn).toMatchObject({ natural: size, bytes: size.x * size.y * 4 })
    expect([drawn.element.width, drawn.element.height]).toEqual([size.x, size.y])
    expect(drawn.element.put).toEqual([{ width: size.x, height: size.y, at: [0, 0] }])
    expect(naturals()).toEqual([{ name: 'thumbnail_natural', path, gamut: 'srgb' }])
  })

  it('fails with the core\'s reason when the core can draw nothing of it either', async () => {
    blank()
    await expect(drawnInstead('/p/header.jpg', image, natural(2000, 1500))).rejects.toBe(`the engine drew nothing of it (${cut})`)
    expect(naturals()).toHaveLength(1)
  })

  it.each([
    ['a picture with something drawn', '/p/cut.jpg', natural(400, 300), () => sampleCanvas({ alpha: 255 })],
    ['an empty drawing', '/p/empty.svg', natural(64, 64), () => sampleCanvas()],
    ['a picture without a size', '/p/cut.jpg', natural(0, 0), () => sampleCanvas()],
  ])('is the engine\'s own, and the core is asked nothing, for %s', async (_, path, size, canvas) => {
    vi.mocked(document.createElement).mockImplementation(canvas)
    await expect(drawnInstead(path, image, size)).resolves.toBeUndefined()
    expect(state.core.calls.filter((call) => call.name.startsWith('thumbnail_'))).toEqual([])
  })
})
