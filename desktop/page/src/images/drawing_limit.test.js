import { beforeEach, describe, expect, it, vi } from 'vitest'
import { holdCalls, pictureCore } from './testdata/picture_core.js'

const state = vi.hoisted(() => ({ core: undefined }))
vi.mock('../bridge.js', () => ({ invoke: (name, args) => state.core.invoke(name, args) }))

const { drawingLimit, drawingRefusal, isDrawing, pictureRead } = await import('./drawing_limit.js')

const MB = 1024 * 1024

describe('which drawings are drawn', () => {
  it.each([
    ['an icon', 3000, undefined],
    ['a diagram of some megabytes', 3 * MB, undefined],
    ['a drawing exactly at the limit', drawingLimit, undefined],
    ['a drawing one byte above it', drawingLimit + 1, 'too large to draw, 4096 KB: drawings are drawn up to 4 MB'],
    ['fifty megabytes of rectangles', 50_000_000, 'too large to draw, 47 MB: drawings are drawn up to 4 MB'],
  ])('%s (%i bytes)', (_, size, refusal) => {
    expect(drawingRefusal(size)).toBe(refusal)
  })

  it.each([
    ['/p/a.svg', true],
    ['/p/A.SVG', true],
    ['/p/a.jpg', false],
    ['/p/a.gif', false],
    ['/p/svg', false],
  ])('%s is a drawing: %s', (path, drawing) => {
    expect(isDrawing(path)).toBe(drawing)
  })
})

describe('reading a picture', () => {
  beforeEach(() => {
    state.core = pictureCore({
      pictures: {
        '/p/photo.jpg': { width: 4000, height: 3000, size: 9 * MB },
        '/p/icon.svg': { width: 48, height: 48, size: 2000 },
        '/p/huge.svg': { width: 1000, height: 1000, size: 50_000_000 },
        '/p/growing.svg': { width: 1000, height: 1000, size: 3 * MB },
      },
    })
  })
  const calls = () => state.core.calls.map((call) => [call.name, call.path])

  it('reads a photograph of any size without asking its size first', async () => {
    expect((await pictureRead('/p/photo.jpg')).byteLength).toBe(9 * MB)
    expect(calls()).toEqual([['disk_read', '/p/photo.jpg']])
  })

  it('reads an ordinary drawing whole', async () => {
    expect((await pictureRead('/p/icon.svg')).byteLength).toBe(2000)
    expect(calls()).toEqual([['disk_stat', '/p/icon.svg'], ['disk_read', '/p/icon.svg']])
  })

  it('refuses a drawing above the limit without reading it', async () => {
    await expect(pictureRead('/p/huge.svg')).rejects.toBe('too large to draw, 47 MB: drawings are drawn up to 4 MB')
    expect(calls()).toEqual([['disk_stat', '/p/huge.svg']])
  })

  it('refuses a drawing that grew past the limit between its size and its read', async () => {
    const reads = holdCalls(state.core, 'disk_read')
    const reading = pictureRead('/p/growing.svg')
    await vi.waitFor(() => expect(reads).toHaveLength(1))
    state.core.pictures['/p/growing.svg'].size = 6 * MB
    reads[0].open()
    await expect(reading).rejects.toBe('too large to draw, 6144 KB: drawings are drawn up to 4 MB')
  })

  it('passes a failure to find the file on unchanged', async () => {
    await expect(pictureRead('/p/gone.svg')).rejects.toBe('No such file or directory (os error 2)')
  })
})
