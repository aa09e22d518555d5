// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { pictureCore } from './testdata/picture_core.js'

const state = vi.hoisted(() => ({ core: undefined }))
vi.mock('../bridge.js', () => ({ invoke: (name, args) => state.core.invoke(name, args) }))

const { checkDrawn, drawsNothing, sampleSide } = await import('./undrawn_pictures.js')

// A canvas whose context answers the given alpha for every pixel but the
// one at `lit` (which answers 255), and records what was drawn into it.
function sampleCanvas({ alpha = 0, lit = -1, drawFails = false, readFails = false } = {}) {
  const canvas = { width: 0, height: 0, drawn: [], sizes: [] }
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

describe('checking a decoded picture', () => {
  beforeEach(() => {
    state.core = pictureCore({
      pictures: {
        '/p/cut.jpg': { width: 2000, height: 1500, failure: 'thumbnail: /p/cut.jpg: the pixel data ends early (0x88982F60)' },
        '/p/clear.png': { width: 64, height: 64 },
        '/p/empty.svg': { width: 64, height: 64 },
      },
    })
    vi.spyOn(document, 'createElement')
  })
  const blank = () => vi.mocked(document.createElement).mockImplementation(() => sampleCanvas())
  const renders = () => state.core.calls.filter((call) => call.name === 'thumbnail_render')

  it('fails with the core\'s reason when the engine drew nothing of a file the core cannot read whole', async () => {
    blank()
    await expect(checkDrawn('/p/cut.jpg', image, natural(2000, 1500))).rejects.toBe(
      'the engine drew nothing of it (thumbnail: /p/cut.jpg: the pixel data ends early (0x88982F60))')
    expect(renders()).toEqual([{ name: 'thumbnail_render', path: '/p/cut.jpg', fit: 'SquareFit', beam: 32, screenWidth: 32, screenHeight: 32, backingPerCss: 1, gamut: 'srgb' }])
  })

  it('keeps a wholly transparent picture that the core reads whole', async () => {
    blank()
    await expect(checkDrawn('/p/clear.png', image, natural(64, 64))).resolves.toBeUndefined()
    expect(renders()).toHaveLength(1)
  })

  it.each([
    ['a picture with something drawn', '/p/cut.jpg', natural(2000, 1500), () => sampleCanvas({ alpha: 255 })],
    ['an empty drawing', '/p/empty.svg', natural(64, 64), () => sampleCanvas()],
    ['a picture without a size', '/p/cut.jpg', natural(0, 0), () => sampleCanvas()],
  ])('asks the core nothing for %s', async (_, path, size, canvas) => {
    vi.mocked(document.createElement).mockImplementation(canvas)
    await expect(checkDrawn(path, image, size)).resolves.toBeUndefined()
    expect(renders()).toEqual([])
  })
})
