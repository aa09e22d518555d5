import { describe, expect, it } from 'vitest'
import { point } from '../../window/point.js'
import { captionText, decimals, gammaLine, informationText } from './panels.js'

// Noon UTC, so the local date is the same in every zone within 11 hours.
const march5 = Date.UTC(2024, 2, 5, 12)

const decoded = (extra = {}) => ({
  path: '/p/a.jpg', native: false, requested: 100, loaded: 112.4, rendered: 142.6, natural: point(4000, 3000), error: undefined, ...extra,
})
const entry = { name: 'a.jpg', size: 3195000, mtime: march5 }

describe('decimals', () => {
  it.each([
    [1, '1'], [1.5, '1.5'], [0.1 + 0.2, '0.3'], [2 / 3, '0.667'], [1234.0004, '1234'], [0.0004, '0'], [-1.23456, '-1.235'],
  ])('%d is written %s', (value, text) => {
    expect(decimals(value)).toBe(text)
  })
})

describe('the gamma line', () => {
  it.each([
    [1, false, 'Gamma OFF \u00b7 Smooth'],
    [1.22, true, 'Gamma 1.22 \u00b7 Rasterized'],
    [1.6, false, 'Gamma 1.60 \u00b7 Smooth'],
    [0.2, false, 'Gamma 0.20 \u00b7 Smooth'],
    [3.725, false, 'Gamma 3.73 \u00b7 Smooth'],
  ])('gamma %d rasterized %s', (gamma, rasterized, text) => {
    expect(gammaLine(gamma, rasterized)).toBe(text)
  })
})

describe('the caption', () => {
  it('names the path, then date, size and natural size', () => {
    expect(captionText(decoded(), entry)).toBe('/p/a.jpg\n2024 Mar 5 \u00b7 3120 KB \u00b7 4000 \u00d7 3000')
  })

  it('leaves out what is not known', () => {
    expect(captionText(decoded({ rendered: 0, natural: undefined }), { ...entry, mtime: 0 })).toBe('/p/a.jpg\n3120 KB')
    expect(captionText(decoded({ error: new Error('bad') }), false)).toBe('/p/a.jpg\n')
  })

  it('shows a drive-letter path the way its system writes it', () => {
    expect(captionText(decoded({ path: 'C:/Users/me/a.jpg' }), false)).toBe('C:\\Users\\me\\a.jpg\n4000 \u00d7 3000')
  })
})

describe('the information panel', () => {
  const placement = { space: point(960, 540), card1: point(0, 0), card2: point(933.333333, 700) }
  const flip = { flip: 16.6, frames: 1, store: 0, paint: 3.4 }
  const totals = { count: 3, blobs: 3 * 3195000, pixels: 3 * 48000000 }

  it('describes a decoded picture line by line', () => {
    const text = informationText({
      shown: { record: decoded(), entry }, placement, scale: 1633.3333333 / 7000, ratio: 2, flip, totals, gamma: 1, rasterized: false,
    })
    expect(text.split('\n')).toEqual([
      'zoom 0.233 css pixels per picture pixel, 0.467 backing',
      'card 933.333 \u00d7 700 css pixels',
      'load 12 ms disk + 30 ms decode',
      'flip 17 ms, 1 frames: 0 ms store + 3 ms paint',
      'store 3 pictures, 9360 KB of files + 137 MB of pixels',
      'Gamma OFF \u00b7 Smooth',
      '/p/a.jpg',
      '2024 Mar 5 \u00b7 3120 KB \u00b7 4000 \u00d7 3000',
    ])
  })

  it('names the native decode and the copy for pictures the core decodes', () => {
    const text = informationText({
      shown: { record: decoded({ native: true, loaded: 150, rendered: 152 }), entry }, placement, scale: 1, ratio: 1, flip, totals, gamma: 1.22, rasterized: true,
    })
    expect(text.split('\n')[2]).toBe('load 50 ms native + 2 ms copy')
    expect(text.split('\n')[5]).toBe('Gamma 1.22 \u00b7 Rasterized')
  })

  it('says why a picture could not be shown', () => {
    const text = informationText({
      shown: { record: decoded({ error: new Error('the engine could not decode it'), rendered: 0, natural: undefined }), entry },
      placement, scale: 1, ratio: 1, flip, totals, gamma: 1, rasterized: false,
    })
    expect(text).toBe('could not be shown: the engine could not decode it\nGamma OFF \u00b7 Smooth\n/p/a.jpg\n2024 Mar 5 \u00b7 3120 KB')
  })

  it('says when there is nothing on the card', () => {
    expect(informationText({ shown: undefined, placement, scale: 1, ratio: 1, flip, totals, gamma: 1, rasterized: false }))
      .toBe('no picture loaded\nGamma OFF \u00b7 Smooth')
  })
})
