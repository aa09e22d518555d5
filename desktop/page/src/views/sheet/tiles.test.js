import { describe, expect, it } from 'vitest'
import { backingLength, extendEdges, fitSize, halvedSize, halvingDraw, sizeCanvas, tileKind } from './tiles.js'

// A canvas and its context that record every draw, in one list.
function recordingCanvases() {
  const draws = []
  const make = (name, width = 300, height = 150) => {
    const canvas = { name, width, height, style: {} }
    canvas.context = {
      imageSmoothingEnabled: true,
      imageSmoothingQuality: 'low',
      drawImage(source, ...place) {
        draws.push({ into: canvas.name, from: source.name, place, quality: this.imageSmoothingQuality, smooth: this.imageSmoothingEnabled })
      },
    }
    canvas.getContext = () => canvas.context
    return canvas
  }
  return { draws, make }
}

describe('tileKind', () => {
  it.each([
    ['linux', { '.jpg': 'page', '.png': 'page', '.bmp': 'page', '.webp': 'page', '.gif': 'img', '.svg': 'native', '.tif': 'refused', '.avif': 'refused', '.xyz': 'refused', '': 'refused' }],
    ['windows', { '.jpg': 'native', '.png': 'native', '.tif': 'native', '.dib': 'page', '.webp': 'page', '.gif': 'img', '.svg': 'img', '.tga': 'refused', '.mp4': 'refused' }],
  ])('on %s', (platform, kinds) => {
    for (const [extension, kind] of Object.entries(kinds)) expect([extension, tileKind(extension, platform)]).toEqual([extension, kind])
  })
})

describe('sizes', () => {
  it('fits a natural size with the sheet\'s fit and beam', () => {
    const sheet = { fit: 'SquareFit', beam: 120, screen: { x: 1920, y: 1080 } }
    expect(fitSize({ x: 4000, y: 3000 }, sheet)).toEqual({ scale: 0.03, display: { x: 120, y: 90 } })
    expect(fitSize({ x: 60, y: 40 }, sheet)).toEqual({ scale: 1, display: { x: 60, y: 40 } }) // never enlarged
    expect(fitSize({ x: 6000, y: 4000 }, { ...sheet, fit: 'ScaleFit' }).display).toEqual({ x: 420, y: 280 })
  })

  it.each([
    [120, 240, 2, 240],
    [120, 239, 2, 240], // one pixel short: the canvas keeps its css size and the edges stretch
    [120, 238, 2, 240],
    [120, 237, 2, 237], // more short than the ratio: only the pixels at hand
    [60, 60, 1, 60],
    [60.4, 1000, 1, 60],
    [90, 89, 1, 90],
    [90, 88, 1, 88],
    [45, 70, 1.5, 68],
  ])('backingLength of %d css pixels against %d pixels at ratio %d is %d', (css, pixels, ratio, backing) => {
    expect(backingLength(css, pixels, ratio)).toBe(backing)
  })

  it('sizes a canvas and answers its bytes', () => {
    const canvas = { style: {} }
    expect(sizeCanvas(canvas, { x: 120, y: 90 }, { x: 240, y: 180 }, 2)).toBe(240 * 180 * 4)
    expect(canvas).toEqual({ width: 240, height: 180, style: { width: '120px', height: '90px' } })
  })
})

describe('extendEdges', () => {
  it('stretches the last row and column over a canvas a pixel larger than its pixels', () => {
    const { draws, make } = recordingCanvases()
    const canvas = make('tile', 120, 90)
    extendEdges(canvas.context, canvas, 119, 89)
    expect(draws).toEqual([
      { into: 'tile', from: 'tile', place: [0, 88, 120, 1, 0, 89, 120, 1], quality: 'low', smooth: false },
      { into: 'tile', from: 'tile', place: [118, 0, 1, 90, 119, 0, 1, 90], quality: 'low', smooth: false },
    ])
    expect(canvas.context.imageSmoothingEnabled).toBe(true)
  })

  it('draws nothing when the pixels fill the canvas', () => {
    const { draws, make } = recordingCanvases()
    const canvas = make('tile', 120, 90)
    extendEdges(canvas.context, canvas, 120, 90)
    expect(draws).toEqual([])
  })
})

describe('halvingDraw', () => {
  it('halves a large picture on two scratch canvases in turn, then draws once at the target', () => {
    const { draws, make } = recordingCanvases()
    const scratch = []
    const tile = make('tile', 240, 180)
    halvingDraw(tile.context, { name: 'picture' }, { x: 4000, y: 3000 }, { x: 240, y: 180 }, () => {
      scratch.push(make(`scratch${scratch.length}`))
      return scratch.at(-1)
    })
    expect(draws.map((d) => [d.from, d.into, ...d.place.slice(-2), d.quality])).toEqual([
      ['picture', 'scratch0', 2000, 1500, 'high'],
      ['scratch0', 'scratch1', 1000, 750, 'high'],
      ['scratch1', 'scratch0', 500, 375, 'high'],
      ['scratch0', 'scratch1', 250, 188, 'high'], // halves round up
      ['scratch1', 'tile', 240, 180, 'high'],
    ])
    expect(scratch.map((c) => [c.width, c.height])).toEqual([[0, 0], [0, 0]])
  })

  it('draws a picture less than twice the target straight in', () => {
    const { draws, make } = recordingCanvases()
    const tile = make('tile', 120, 90)
    halvingDraw(tile.context, { name: 'picture' }, { x: 240, y: 180 }, { x: 120, y: 90 }, () => make('scratch'))
    expect(draws.map((d) => [d.from, d.into, ...d.place])).toEqual([['picture', 'tile', 0, 0, 120, 90]])
  })

  // A photograph the engine decodes straight to halvedSize is drawn into
  // the tile from the very size the halving steps would have reached.
  it.each([
    [{ x: 4000, y: 3000 }, { x: 240, y: 180 }, { x: 250, y: 188 }],
    [{ x: 6000, y: 4000 }, { x: 360, y: 240 }, { x: 375, y: 250 }],
    [{ x: 3000, y: 4000 }, { x: 135, y: 180 }, { x: 188, y: 250 }],
    [{ x: 481, y: 3 }, { x: 240, y: 1 }, { x: 241, y: 2 }],
    [{ x: 480, y: 360 }, { x: 240, y: 180 }, { x: 480, y: 360 }],
    [{ x: 100, y: 100 }, { x: 240, y: 240 }, { x: 100, y: 100 }],
  ])('halvedSize of %o at %o is %o, the size of the last draw\'s source', (natural, target, halved) => {
    expect(halvedSize(natural, target)).toEqual(halved)
    const { draws, make } = recordingCanvases()
    const tile = make('tile', target.x, target.y)
    halvingDraw(tile.context, { name: 'picture' }, natural, target, () => make('scratch'))
    // The last draw's source is the picture itself, or the scratch canvas
    // the draw before it filled.
    const before = draws.at(-2)
    const source = before ? { x: before.place.at(-2), y: before.place.at(-1) } : natural
    expect(draws.at(-1).into).toBe('tile')
    expect(source).toEqual(halved)
  })
})
