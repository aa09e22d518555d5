// Where the audio panel's video goes: the size the library shows it at, read
// from the player, and the box in the panel that the video child window is
// laid over. The room is counted in backing pixels, so that a video can be
// shown at exactly one screen pixel per video pixel.

import { dimensionText } from '../../lib/text.js'

export const videoGap = 10 // between the video and the text, css pixels
export const panelPadding = 10
export const textBeside = 384 // room kept for the text beside a tall video
export const textBelow = 160 // and below a wide one

export const sizeSteps = { Quarter: 0.25, Half: 0.5, One: 1, Two: 2 }

// The properties a measure reads, in this order.
export const measuredProperties = ['dwidth', 'dheight', 'video-out-params/rotate', 'width', 'height', 'video-params/rotate']

// A number from the library's text; undefined for an empty text or one that
// is not a number.
export function libraryNumber(text) {
  if (typeof text !== 'string' || text.trim() === '') return undefined
  const value = Number(text)
  return Number.isNaN(value) ? undefined : value
}

export const isQuarterTurn = (turn) => turn % 180 === 90

// The shown size {w, h} (turned as the library shows it) and the file's
// params {w, h, turn} from the measured texts; undefined while the library
// reports no display size.
export function measureReading([dwidth, dheight, outRotate, width, height, rotate]) {
  const dw = libraryNumber(dwidth)
  const dh = libraryNumber(dheight)
  if (!(dw > 0 && dh > 0)) return undefined
  const shown = isQuarterTurn(libraryNumber(outRotate) ?? 0) ? { w: dh, h: dw } : { w: dw, h: dh }
  return { shown, params: { w: libraryNumber(width), h: libraryNumber(height), turn: libraryNumber(rotate) ?? 0 } }
}

export function sameReading(a, b) {
  return a.shown.w === b.shown.w && a.shown.h === b.shown.h
    && a.params.w === b.params.w && a.params.h === b.params.h && a.params.turn === b.params.turn
}

// The file's own video size, its turn, and the size it shows at when that
// differs (the library squares the pixels of an anamorphic file).
export function filePixelsText(shown, params) {
  if (!shown || !params?.w) return '—'
  const parts = [dimensionText({ x: params.w, y: params.h })]
  if (params.turn !== 0) parts.push(`turned ${params.turn}°`)
  const stored = isQuarterTurn(params.turn) ? { w: params.h, h: params.w } : { w: params.w, h: params.h }
  if (shown.w !== stored.w || shown.h !== stored.h) parts.push(`${dimensionText({ x: shown.w, y: shown.h })} with square pixels`)
  return parts.join(', ')
}

const atLeastZero = ({ x, y }) => ({ x: Math.max(0, x), y: Math.max(0, y) })
const twoPlaces = (value) => Math.round(value * 100) / 100

// The video box for a shown size {w, h} in a panel of {width, height} css
// pixels at `ratio` backing pixels per css pixel, for the size choice
// {unit: "Fit" | "CSS" | "Backing", step}. Answers whether the video is tall,
// the room, the box in backing and css pixels, their texts, and the note
// when the chosen size does not fit (the video then shows fitted).
export function videoPlacement(shown, panel, ratio, size) {
  const { w, h } = shown
  const tall = h > w
  const inside = {
    x: Math.floor((panel.width - 2 * panelPadding) * ratio),
    y: Math.floor((panel.height - 2 * panelPadding) * ratio),
  }
  const room = tall
    ? { x: inside.x - Math.round((videoGap + textBeside) * ratio), y: inside.y }
    : { x: inside.x, y: inside.y - Math.round((videoGap + textBelow) * ratio) }

  const acrossWidth = () => ({ x: room.x, y: Math.round((room.x * h) / w) })
  const acrossHeight = () => ({ x: Math.round((room.y * w) / h), y: room.y })
  let fitted = tall ? acrossHeight() : acrossWidth()
  if (fitted.x > room.x) fitted = acrossWidth()
  if (fitted.y > room.y) fitted = acrossHeight()

  let side = fitted
  let tooBig = ''
  if (size.unit !== 'Fit') {
    const scale = sizeSteps[size.step] * (size.unit === 'CSS' ? ratio : 1)
    const wanted = { x: Math.round(w * scale), y: Math.round(h * scale) }
    if (wanted.x <= room.x && wanted.y <= room.y) {
      side = wanted
    } else {
      tooBig = `${size.unit} ${size.step} would take ${dimensionText(atLeastZero(wanted))} backing pixels`
        + ` and the room has ${dimensionText(atLeastZero(room))}, so the video shows fitted until the window gives it that`
    }
  }
  const backing = atLeastZero(side)
  const css = { x: backing.x / ratio, y: backing.y / ratio }
  return {
    tall,
    room,
    backing,
    css,
    tooBig,
    cssText: dimensionText({ x: twoPlaces(css.x), y: twoPlaces(css.y) }),
    backingText: dimensionText(backing),
  }
}

// The placement sent to the core, as its text: "x,y widthxheight".
export const placementText = ({ x, y, width, height }) => `${x},${y} ${width}x${height}`
