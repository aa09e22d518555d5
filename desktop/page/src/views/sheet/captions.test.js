import { describe, expect, it } from 'vitest'
import { bucketCaption, tileCaption } from './captions.js'

const thin = '\u2009'
// Noon UTC, so the local date is the same in every time zone but the far ones.
const march5 = Date.UTC(2024, 2, 5, 12)

describe('tileCaption', () => {
  it.each([
    [{ name: 'a.jpg', mtime: march5, size: 3600000 }, { x: 4000, y: 3000 }, `2024${thin}Mar${thin}5 · 3515${thin}KB · 4000${thin}×${thin}3000`],
    [{ name: 'b.png', mtime: march5, size: 3000 }, undefined, `2024${thin}Mar${thin}5 · 3000${thin}bytes`],
    [{ name: 'c.gif', mtime: 0, size: 0 }, { x: 0, y: 0 }, `0${thin}bytes · 0${thin}×${thin}0`],
  ])('writes the name, then the parts it has (%#)', (file, natural, second) => {
    expect(tileCaption(file, natural)).toEqual([file.name, second])
  })

  it('shows a byte of the name that is not UTF-8 as U+FFFD', () => {
    expect(tileCaption({ name: 'caf\udce9.png', mtime: 0, size: 3 })[0]).toBe('caf\ufffd.png')
  })
})

describe('bucketCaption', () => {
  const bucket = { folder: '/home/ada/Pictures', first: 201, count: 200, total: 450, refused: 0, bytes: 115200 }
  it.each([
    [{}, `/home/ada/Pictures · Images 201 through 400 of 450 · 112${thin}KB`],
    [{ first: 1, count: 1, total: 1 }, `/home/ada/Pictures · Image 1 of 1 · 112${thin}KB`],
    [{ refused: 3, bytes: 0 }, `/home/ada/Pictures · Images 201 through 400 of 450 (3 did not load) · 0${thin}bytes`],
    [{ folder: 'C:/Users/ada', first: 1, count: 2, total: 2 }, `C:\\Users\\ada · Images 1 through 2 of 2 · 112${thin}KB`],
    [{ folder: '/p/dir_\udcff\udcfe', first: 1, count: 1, total: 1 }, `/p/dir_\ufffd\ufffd · Image 1 of 1 · 112${thin}KB`],
  ])('captions %j', (change, caption) => {
    expect(bucketCaption({ ...bucket, ...change })).toBe(caption)
  })
})
