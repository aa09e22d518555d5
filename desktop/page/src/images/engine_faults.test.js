import { readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import {
  apngFrameCount, apngFramesRefusal, declaresEntities, drawingDeclarationsRefusal, engineFault, isOs2Rle24, os2Rle24Refusal,
} from './engine_faults.js'

const text = (markup) => new TextEncoder().encode(markup)

// An OS/2 2.x BMP (or another header of `infoSize` bytes) of 127 by
// `rows.length` pixels, with the bit count and compression given and the
// runs of each row.
function bmp({ infoSize = 64, bits = 24, compression = 4, rows = [] }) {
  const runs = rows.flatMap((row, y) => [...row, 0, y === rows.length - 1 ? 1 : 0])
  const offset = 14 + Math.max(infoSize, 20)
  const bytes = new Uint8Array(offset + runs.length)
  const view = new DataView(bytes.buffer)
  bytes[0] = 0x42
  bytes[1] = 0x4d
  view.setUint32(10, offset, true)
  view.setUint32(14, infoSize, true)
  view.setInt32(18, 127, true)
  view.setInt32(22, Math.max(1, rows.length), true)
  view.setUint16(26, 1, true)
  view.setUint16(28, bits, true)
  view.setUint32(30, compression, true)
  bytes.set(runs, offset)
  return bytes
}

// Runs: `count` pixels of one colour; `count` literal pixels (padded to a
// whole number of 16-bit words).
const encoded = (count) => [count, 10, 20, 30]
const literal = (count) => [0, count, ...new Array(count * 3).fill(7), ...((count * 3) % 2 ? [0] : [])]
const rowsOf = (row, count = 4) => new Array(count).fill(row)

function chunk(type, data) {
  const bytes = new Uint8Array(12 + data.length)
  new DataView(bytes.buffer).setUint32(0, data.length)
  bytes.set([...type].map((c) => c.charCodeAt(0)), 4)
  bytes.set(data, 8)
  return bytes
}

const u32 = (value) => {
  const bytes = new Uint8Array(4)
  new DataView(bytes.buffer).setUint32(0, value)
  return bytes
}

function png(...chunks) {
  const parts = [new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), ...chunks]
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0))
  let at = 0
  for (const part of parts) {
    bytes.set(part, at)
    at += part.length
  }
  return bytes
}

const ihdr = chunk('IHDR', new Uint8Array(13))
const actl = (frames) => chunk('acTL', new Uint8Array([...u32(frames), ...u32(0)]))
const idat = chunk('IDAT', new Uint8Array(4))

describe('bitmaps of 24-bit runs', () => {
  it.each([
    ['literal pixels at the end of each row', { rows: rowsOf([...encoded(122), ...literal(5)]) }, true],
    ['an even run of literal pixels at the end of each row', { rows: rowsOf([...encoded(123), ...literal(4)]) }, true],
    ['literal pixels at the end of one row', { rows: [encoded(127), [...encoded(122), ...literal(5)], encoded(127)] }, true],
    ['the same in a 16-byte OS/2 header', { infoSize: 16, rows: rowsOf([...encoded(122), ...literal(5)]) }, true],
    ['literal pixels first in each row, drawn by the engine', { rows: rowsOf([...literal(5), ...encoded(122)]) }, false],
    ['encoded runs only, drawn by the engine', { rows: rowsOf(encoded(127)) }, false],
    ['a Windows header, compression 4 (JPEG)', { infoSize: 40, rows: rowsOf([...encoded(122), ...literal(5)]) }, false],
    ['a Windows V5 header, compression 4', { infoSize: 124, rows: rowsOf([...encoded(122), ...literal(5)]) }, false],
    ['8-bit runs', { bits: 8, compression: 1, rows: rowsOf([...encoded(122), ...literal(5)]) }, false],
    ['no compression', { compression: 0, rows: rowsOf([...encoded(122), ...literal(5)]) }, false],
  ])('%s: %s', (_, form, refused) => {
    expect(isOs2Rle24(bmp(form))).toBe(refused)
  })

  it('reads no further than the bytes it has', () => {
    const bytes = bmp({ rows: rowsOf([...encoded(122), ...literal(5)]) })
    expect(isOs2Rle24(bytes.slice(0, 33))).toBe(false)
    expect(isOs2Rle24(bytes.slice(0, 14 + 64 + 5))).toBe(false)
  })
})

describe('animated PNGs', () => {
  it.each([
    ['a still PNG', png(ihdr, idat), undefined],
    ['one frame', png(ihdr, actl(1), idat), 1],
    ['the largest count', png(ihdr, actl(0x7fffffff), idat), 0x7fffffff],
    ['a control chunk after the image data is not read', png(ihdr, idat, actl(0)), undefined],
    ['a control chunk cut short', png(ihdr, actl(5)).slice(0, 8 + 25 + 10), undefined],
  ])('%s', (_, bytes, count) => {
    expect(apngFrameCount(bytes)).toBe(count)
  })

  it.each([
    ['no frames, which the engine survives', 0, undefined],
    ['one frame', 1, undefined],
    ['above the largest PNG number', 0x80000001, apngFramesRefusal],
    ['the most a 4-byte field holds', 0xffffffff, apngFramesRefusal],
  ])('%s', (_, frames, refusal) => {
    expect(engineFault('/p/a.png', png(ihdr, actl(frames), idat))).toBe(refusal)
  })

  it('a chunk length past the file stops the walk', () => {
    expect(apngFrameCount(png(chunk('IHDR', new Uint8Array(13)).map((b, i) => (i < 4 ? 0xff : b)), actl(0)))).toBe(undefined)
  })
})

describe('drawings that declare entities', () => {
  it.each([
    ['a plain drawing', '<svg xmlns="http://www.w3.org/2000/svg"/>', false],
    ['an XML declaration and a comment first', '<?xml version="1.0"?><!-- made by hand --><svg/>', false],
    ['a public document type', '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd"><svg/>', false],
    ['a "[" inside the quoted identifier', '<!DOCTYPE svg SYSTEM "a[b].dtd"><svg/>', false],
    ['an internal subset', '<!DOCTYPE svg [ ]><svg/>', true],
    ['an entity', '<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "AAAA">]><svg>&a;</svg>', true],
    ['an entity text inside the drawing is not the prolog', '<svg><text>&lt;!ENTITY</text><!-- <!DOCTYPE x [ ]> --></svg>', false],
    ['a comment that never ends', '<!-- <svg/>', false],
  ])('%s: %s', (_, markup, declares) => {
    expect(declaresEntities(text(markup))).toBe(declares)
  })

  it('reads a drawing in UTF-16 by its byte order mark', () => {
    const markup = '<!DOCTYPE svg [<!ENTITY a "A">]><svg/>'
    const little = new Uint8Array(2 + markup.length * 2)
    little.set([0xff, 0xfe])
    for (let i = 0; i < markup.length; i += 1) little[2 + i * 2] = markup.charCodeAt(i)
    expect(declaresEntities(little)).toBe(true)
    expect(declaresEntities(little.slice(2))).toBe(true)
  })

  it('refuses only drawings by their entities, and pictures by their bytes whatever their names', () => {
    const laughs = text('<!DOCTYPE svg [<!ENTITY a "A">]><svg>&a;</svg>')
    expect(engineFault('/p/laughs.svg', laughs)).toBe(drawingDeclarationsRefusal)
    expect(engineFault('/p/laughs.txt.jpg', laughs)).toBe(undefined)
    expect(engineFault('/p/runs.jpg', bmp({ rows: rowsOf([...encoded(122), ...literal(5)]) }))).toBe(os2Rle24Refusal)
  })
})

// The files that ended or held the web engine, where the source tree has
// them beside it (VAMU_SHARED names another place for shared/).
const shared = process.env.VAMU_SHARED ? new URL(`file://${process.env.VAMU_SHARED.replace(/\/?$/, '/')}`) : new URL('../../../../../shared/', import.meta.url)
const crashers = new URL('fixtures/engine-crashers/', shared)
const fixture = (name) => {
  try {
    return readFileSync(new URL(name, crashers))
  } catch {
    return undefined
  }
}

describe.each([
  ['rgb24rle24.bmp', os2Rle24Refusal],
  ['syntax_num_frames_invalid.png', apngFramesRefusal],
  ['s09-billion-laughs.svg', drawingDeclarationsRefusal],
])('the engine crasher %s', (name, refusal) => {
  const bytes = fixture(name)
  it.skipIf(!bytes)(`is refused: ${refusal}`, () => {
    expect(engineFault(`/p/${name}`, new Uint8Array(bytes))).toBe(refusal)
  })
})
