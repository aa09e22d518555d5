// The core's two picture commands and the colour space the page asks them
// for. Both answer a raw ThumbnailReply (an ArrayBuffer), read by
// readThumbnailReply.

import { invoke } from '../bridge.js'

// "display-p3" when the display covers the P3 gamut, else "srgb".
export function displayGamut() {
  return globalThis.matchMedia?.('(color-gamut: p3)').matches ? 'display-p3' : 'srgb'
}

// {path, fit, beam, screenWidth, screenHeight, backingPerCss, gamut}: the
// picture decoded at the size its fit gives against the beam.
export const thumbnailRender = (request) => invoke('thumbnail_render', request)

// The picture at its own size; a drawing at its own size times `scale`, when
// given (a raster picture is always decoded at its own size).
export const thumbnailNatural = (path, gamut, scale) =>
  invoke('thumbnail_natural', scale === undefined ? { path, gamut } : { path, gamut, scale })
