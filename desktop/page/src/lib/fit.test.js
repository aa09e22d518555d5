import { describe, expect, it } from 'vitest'
import { fit, fitDescriptions, fitNames } from './fit.js'
import { twinCases } from './testdata/twins.js'

const screen = { screenWidth: 1920, screenHeight: 1080 }

describe('fit', () => {
  it.each([
    [{ fit: 'SquareFit', width: 4000, height: 3000, beam: 120 }, { width: 120, height: 90, scale: 0.03 }],
    [{ fit: 'RowFit', width: 4000, height: 3000, beam: 120 }, { width: 160, height: 120, scale: 0.04 }],
    [{ fit: 'RowFit', width: 12000, height: 100, beam: 120 }, { width: 600, height: 5, scale: 0.05 }],
    [{ fit: 'DiamondFit', width: 100, height: 50, beam: 120 }, { width: 100, height: 50, scale: 1 }],
    [{ fit: 'ScaleFit', width: 6000, height: 4000, beam: 120, ...screen }, { width: 420, height: 280, scale: 0.07 }],
    [{ fit: 'SquareFit', width: 10, height: 5, beam: 5 }, { width: 5, height: 3, scale: 0.5 }],
    [{ fit: 'SquareFit', width: 100, height: 1, beam: 1 }, { width: 1, height: 1, scale: 0.01 }],
    [{ fit: 'ColumnFit', width: 800, height: 600, beam: 120 }, { width: 120, height: 90, scale: 0.15 }],
    [{ fit: 'SquareFit', width: 4294967295, height: 1, beam: 4294967295 }, { width: 4294967295, height: 1, scale: 1 }],
  ])('%j', (args, answer) => {
    const fitted = fit(args)
    expect(fitted.width).toBe(answer.width)
    expect(fitted.height).toBe(answer.height)
    expect(fitted.scale).toBeCloseTo(answer.scale, 12)
  })

  it('gives every fit a longer side within its rules', () => {
    for (const name of fitNames) {
      const fitted = fit({ fit: name, width: 3000, height: 2000, beam: 240, ...screen })
      expect(fitted.scale).toBeLessThanOrEqual(1)
      expect(Math.max(fitted.width, fitted.height)).toBeLessThanOrEqual(5 * 240)
    }
  })

  it('ignores the screen except for ScaleFit and LogFit', () => {
    expect(fit({ fit: 'SquareFit', width: 800, height: 600, beam: 120 })).toEqual({ width: 120, height: 90, scale: 0.15 })
  })

  it.each([
    [{ fit: 'squarefit', width: 800, height: 600, beam: 120 }, 'fit: no fit named squarefit'],
    [{ fit: 'NoFit', width: 0, height: 600, beam: 120 }, 'fit: no fit named NoFit'],
    [{ fit: 'SquareFit', width: 2.5, height: 600, beam: 120 }, 'fit: expected width to be a whole number from 1 to 4294967295: 2.5'],
    [{ fit: 'SquareFit', width: 800, height: 0, beam: 0 }, 'fit: expected height to be a whole number from 1 to 4294967295: 0'],
    [{ fit: 'SquareFit', width: 800, height: 600, beam: 4294967296 }, 'fit: expected beam to be a whole number from 1 to 4294967295: 4294967296'],
    [{ fit: 'SquareFit', width: '800', height: 600, beam: 120 }, 'fit: expected width to be a whole number from 1 to 4294967295: 800'],
    [{ fit: 'LogFit', width: 800, height: 600, beam: 120 }, "fit: expected the screen's width and height for LogFit: undefined, undefined"],
    [{ fit: 'ScaleFit', width: 800, height: 600, beam: 120, screenWidth: 0, screenHeight: 1080 }, "fit: expected the screen's width and height for ScaleFit: 0, 1080"],
  ])('refuses %j', (args, message) => {
    expect(() => fit(args)).toThrow(message)
  })

  it('has a sentence for every name', () => {
    expect(Object.keys(fitDescriptions)).toEqual(fitNames)
  })
})

// The core writes these cases from its own fits; the page must give the same
// numbers to the bit.
describe('the twin of the core', () => {
  it('fits every shared case exactly as the core does', () => {
    const { cases } = twinCases('fit_cases.json')
    expect(cases.length).toBeGreaterThan(100)
    for (const { answer, ...args } of cases) expect(fit(args), JSON.stringify(args)).toEqual(answer)
  })
})
