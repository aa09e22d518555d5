import { describe, expect, it } from 'vitest'
import { filePixelsText, measureReading, videoPlacement } from './place.js'

const fit = { unit: 'Fit', step: '' }
const wide = { w: 640, h: 360 }
const tall = { w: 360, h: 640 }

describe('the video box', () => {
  it.each([
    // name, shown, panel css, ratio, size, box backing, css text, too big
    ['a wide video fits below the text room, bound by the height', wide, [1000, 700], 1, fit, [907, 510], '907 × 510', ''],
    ['a tall video stands beside the text room', tall, [1000, 700], 1, fit, [383, 680], '383 × 680', ''],
    ['a wide video in a narrow panel is bound by the width', wide, [500, 900], 1, fit, [480, 270], '480 × 270', ''],
    ['one css pixel a video pixel at 1.5 backing per css', wide, [1000, 700], 1.5, { unit: 'CSS', step: 'One' }, [960, 540], '640 × 360', ''],
    ['half a backing pixel a video pixel', wide, [1000, 700], 2, { unit: 'Backing', step: 'Half' }, [320, 180], '160 × 90', ''],
    ['a quarter of a tall video in css pixels', tall, [1000, 700], 1, { unit: 'CSS', step: 'Quarter' }, [90, 160], '90 × 160', ''],
    ['a size too big shows fitted with the note', wide, [1000, 700], 1.5, { unit: 'CSS', step: 'Two' }, [1360, 765], '906.67 × 510',
      'CSS Two would take 1920 × 1080 backing pixels and the room has 1470 × 765, so the video shows fitted until the window gives it that'],
    ['then a larger window lets the chosen size take over', wide, [2000, 1300], 1.5, { unit: 'CSS', step: 'Two' }, [1920, 1080], '1280 × 720', ''],
    ['a panel too small for any video keeps the box at nothing', wide, [100, 100], 1, fit, [0, 0], '0 × 0', ''],
    ['and names no negative room', wide, [100, 100], 1, { unit: 'Backing', step: 'One' }, [0, 0], '0 × 0',
      'Backing One would take 640 × 360 backing pixels and the room has 80 × 0, so the video shows fitted until the window gives it that'],
  ])('%s', (_, shown, [width, height], ratio, size, [x, y], cssText, tooBig) => {
    const placed = videoPlacement(shown, { width, height }, ratio, size)
    expect(placed.backing).toEqual({ x, y })
    expect(placed.backingText).toBe(`${x} × ${y}`)
    expect(placed.cssText).toBe(cssText)
    expect(placed.tooBig).toBe(tooBig)
    expect(placed.tall).toBe(shown.h > shown.w)
  })

  it('sizes the box in css pixels so that it covers whole backing pixels', () => {
    const placed = videoPlacement(wide, { width: 1000, height: 700 }, 1.5, { unit: 'CSS', step: 'Two' })
    expect(placed.css.x * 1.5).toBeCloseTo(1360, 9)
    expect(placed.css.y * 1.5).toBeCloseTo(765, 9)
  })
})

describe('the file pixels', () => {
  it.each([
    ['nothing shown', undefined, { w: 640, h: 360, turn: 0 }, '—'],
    ['no width of the file', wide, { w: undefined, h: undefined, turn: 0 }, '—'],
    ['square pixels', wide, { w: 640, h: 360, turn: 0 }, '640 × 360'],
    ['an anamorphic file', { w: 1024, h: 576 }, { w: 720, h: 576, turn: 0 }, '720 × 576, 1024 × 576 with square pixels'],
    ['a turned file shows turned', { w: 1080, h: 1920 }, { w: 1920, h: 1080, turn: 90 }, '1920 × 1080, turned 90°'],
    ['a turned file shown unturned', { w: 1920, h: 1080 }, { w: 1920, h: 1080, turn: 270 },
      '1920 × 1080, turned 270°, 1920 × 1080 with square pixels'],
    ['upside down', wide, { w: 640, h: 360, turn: 180 }, '640 × 360, turned 180°'],
  ])('%s', (_, shown, params, text) => {
    expect(filePixelsText(shown, params)).toBe(text)
  })
})

describe('a measure', () => {
  it.each([
    ['a display size', ['1280', '720', '0', '1280', '720', '0'], { shown: { w: 1280, h: 720 }, params: { w: 1280, h: 720, turn: 0 } }],
    ['turned by the output', ['1280', '720', '90', '1280', '720', '90'], { shown: { w: 720, h: 1280 }, params: { w: 1280, h: 720, turn: 90 } }],
    ['without the file\'s own figures', ['1280', '720', '', '', '', 'x'], { shown: { w: 1280, h: 720 }, params: { w: undefined, h: undefined, turn: 0 } }],
    ['no display size yet', ['', '', '', '', '', ''], undefined],
    ['a zero side', ['1280', '0', '0', '1280', '720', '0'], undefined],
    ['not a number', ['wide', '720', '0', '1280', '720', '0'], undefined],
  ])('%s', (_, texts, reading) => {
    expect(measureReading(texts)).toEqual(reading)
  })
})
