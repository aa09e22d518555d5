// How large a thumbnail is drawn: the fit makes one measure of the picture
// equal to the beam's. The core computes the same fits for the thumbnails it
// decodes, and both sides must agree to the bit, so the arithmetic below runs
// in the same order as the core's.

import { shown } from './shown.js'

export const fitNames = ['RowFit', 'ColumnFit', 'SquareFit', 'CircleFit', 'DiamondFit', 'AreaFit',
  'ScaleFit', 'LogFit']

export const fitDescriptions = {
  RowFit: 'every thumbnail the same height',
  ColumnFit: 'every thumbnail the same width',
  SquareFit: 'the longer side the same for every picture, as Finder and Explorer do',
  CircleFit: 'the diagonal the same for every picture',
  DiamondFit: 'width plus height the same for every picture, as on the light table',
  AreaFit: 'the area the same for every picture',
  ScaleFit: 'one scale for everything, so big pictures are big and small ones small',
  LogFit: 'like scale, with the differences shrunk by a square root',
}

const shortSide = 0.75 // the reference box's short side, in beams
const longerBound = 5 // the longest a longer side may grow, in beams
const scaleFloor = 0.5 // the shortest longer side under ScaleFit, in beams
export const largestWhole = 4294967295

const isSide = (value) => Number.isInteger(value) && value >= 1 && value <= largestWhole

const measures = {
  RowFit: (w, h) => h,
  ColumnFit: (w) => w,
  SquareFit: (w, h) => Math.max(w, h),
  CircleFit: (w, h) => Math.sqrt(w * w + h * h),
  DiamondFit: (w, h) => w + h,
  ScaleFit: (w, h) => w + h,
  LogFit: (w, h) => w + h,
  AreaFit: (w, h) => Math.sqrt(w * h),
}

// {fit, width, height, beam, screenWidth, screenHeight} to {width, height,
// scale}. Throws on an unknown fit, then on a side or beam that is not a whole
// number in range, then on a missing screen for the two screen-bound fits.
export function fit({ fit: name, width, height, beam, screenWidth, screenHeight }) {
  if (!fitNames.includes(name)) throw new Error(`fit: no fit named ${shown(name)}`)
  for (const [key, value] of [['width', width], ['height', height], ['beam', beam]]) {
    if (!isSide(value)) {
      throw new Error(`fit: expected ${key} to be a whole number from 1 to ${largestWhole}: ${shown(value)}`)
    }
  }
  if ((name === 'ScaleFit' || name === 'LogFit') && !(isSide(screenWidth) && isSide(screenHeight))) {
    throw new Error(`fit: expected the screen's width and height for ${name}: ${shown(screenWidth)}, ${shown(screenHeight)}`)
  }

  const measure = measures[name]
  const r = name === 'RowFit' ? measure(shortSide * beam, beam) : measure(beam, shortSide * beam)
  const p = measure(width, height)
  const longer = Math.max(width, height)
  let scale
  switch (name) {
    case 'RowFit':
    case 'ColumnFit':
    case 'AreaFit':
      scale = Math.min(r / p, (longerBound * beam) / longer)
      break
    case 'ScaleFit':
      scale = Math.max(r / (screenWidth + screenHeight), (scaleFloor * beam) / longer)
      break
    case 'LogFit':
      scale = (r * Math.sqrt(p / (screenWidth + screenHeight))) / p
      break
    default:
      scale = r / p
  }
  scale = Math.min(scale, 1)
  // Halves round up, which for these positive sides is the core's rounding
  // away from zero.
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
    scale,
  }
}
