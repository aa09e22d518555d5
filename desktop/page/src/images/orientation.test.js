import { describe, expect, it } from 'vitest'
import { decodeThumbnail } from './page_decoder.js'
import { engineTurnsWebp, orientationTransform, storedSize, uprightCanvas } from './orientation.js'

const apply = ([a, b, c, d, e, f], [x, y]) => [a * x + c * y + e, b * x + d * y + f]

// A canvas whose context records its calls, with the transform it was set to.
function recordingCanvas(log = []) {
  const canvas = {
    width: 0,
    height: 0,
    getContext: () => ({
      save: () => log.push(['save']),
      restore: () => log.push(['restore']),
      setTransform: (...m) => log.push(['setTransform', ...m]),
      drawImage: (source, ...rest) => log.push(['drawImage', source.name ?? 'scratch', ...rest]),
      getImageData: (x, y, w, h) => ({ data: new Uint8ClampedArray(w * h * 4).fill(255) }),
    }),
    transferToImageBitmap: () => ({ name: 'thumbnail', close() {} }),
  }
  return canvas
}

describe('orientation', () => {
  // Where the stored picture's top-left and top-right pixels end up in the
  // upright one, as EXIF defines its eight values.
  it.each([
    [1, 'top-left', 'top-right'],
    [2, 'top-right', 'top-left'],
    [3, 'bottom-right', 'bottom-left'],
    [4, 'bottom-left', 'bottom-right'],
    [5, 'top-left', 'bottom-left'],
    [6, 'top-right', 'bottom-right'],
    [7, 'bottom-right', 'top-right'],
    [8, 'bottom-left', 'top-left'],
  ])('%i draws the stored top-left pixel at the %s and the top-right at the %s', (turn, left, right) => {
    const stored = { x: 30, y: 20 }
    const shown = storedSize(stored, turn)
    const m = orientationTransform(turn, shown)
    const corner = ([x, y]) => `${y < shown.y / 2 ? 'top' : 'bottom'}-${x < shown.x / 2 ? 'left' : 'right'}`
    expect(corner(apply(m, [0.5, 0.5]))).toBe(left)
    expect(corner(apply(m, [stored.x - 0.5, 0.5]))).toBe(right)
    // The whole stored picture lands inside the upright canvas.
    for (const point of [[0, 0], [stored.x, 0], [0, stored.y], [stored.x, stored.y]]) {
      const [x, y] = apply(m, point)
      expect(x >= 0 && x <= shown.x && y >= 0 && y <= shown.y).toBe(true)
    }
  })

  it.each([
    ['turns a WebP', { width: 1, height: 2 }, true],
    ['leaves it as stored', { width: 2, height: 1 }, false],
    ['cannot decode it', undefined, false],
  ])('asks the engine whether it turns a WebP: an engine that %s', async (_, bitmap, turns) => {
    let asked
    const decode = async (blob, options) => {
      asked = { type: blob.type, options }
      if (!bitmap) throw new Error('InvalidStateError: the source image could not be decoded')
      return { ...bitmap, close() {} }
    }
    expect(await engineTurnsWebp(decode)).toBe(turns)
    expect(asked).toEqual({ type: 'image/webp', options: { imageOrientation: 'from-image' } })
  })

  it('draws a picture lying on its side into a canvas of its upright size', () => {
    const log = []
    const canvas = uprightCanvas({ name: 'picture' }, { x: 400, y: 300 }, 6, () => recordingCanvas(log))
    expect([canvas.width, canvas.height]).toEqual([300, 400])
    expect(log).toContainEqual(['setTransform', 0, 1, -1, 0, 300, 0])
    expect(log).toContainEqual(['drawImage', 'picture', 0, 0, 400, 300])
  })

  it('has a worker decode a turned WebP at its stored shape and hand back the thumbnail upright', async () => {
    const log = []
    let options
    const engine = {
      decode: async (blob, asked) => {
        options = asked
        return { name: 'bitmap', width: asked.resizeWidth, height: asked.resizeHeight, close() {} }
      },
      makeCanvas: () => recordingCanvas(log),
    }
    const sheet = { fit: 'SquareFit', beam: 160, screen: { x: 1920, y: 1080 }, ratio: 1 }
    const answer = await decodeThumbnail({ blob: new Blob([]), header: { x: 3000, y: 4000 }, turn: 6, sheet }, engine)
    // Stored 4000 by 3000: halved while wider than twice the target's stored width.
    expect(options.resizeWidth).toBeGreaterThan(options.resizeHeight)
    expect(answer.natural).toEqual({ x: 3000, y: 4000 })
    const set = log.find(([call]) => call === 'setTransform')
    expect(set.slice(1, 5)).toEqual([0, 1, -1, 0])
  })
})
