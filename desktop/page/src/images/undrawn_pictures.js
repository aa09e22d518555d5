// Pictures the web engine decodes to the size their header gives and then
// draws nothing of. A JPEG or PNG cut short, or one holding little more than
// its header, decodes without a failure and draws as a wholly transparent
// picture of its full size: on the sheet a blank tile, on the table an empty
// card captioned with a size, both passed off as good pictures. So each
// decoded picture is drawn once, small, and when not one of its pixels shows,
// the core's own decoder, which reads to the end of the file, decides: a file
// it reads whole really is transparent and stays as the engine drew it; one
// it fails on fails here too, with the core's reason.

import { isDrawing } from './drawing_limit.js'
import { coreResource, govern } from './governor.js'
import { thumbnailRender } from './thumbnail_commands.js'

// The side of the sample the pixels are looked at in.
export const sampleSide = 32

const reasonOf = (failure) => (typeof failure === 'string' ? failure : String(failure?.message ?? failure))

export const undrawnReason = (coreReason) => `the engine drew nothing of it (${coreReason})`

const newCanvas = () => document.createElement('canvas')

// Whether the decoded image (natural: its size) draws as nothing at all:
// every pixel of a sample of it fully transparent, or an image the engine
// refuses to draw. Nearest-pixel sampling keeps this to the sample's own
// pixels whatever the picture's size. Pixels the page may not read count as
// drawn: nothing is known against them.
export function drawsNothing(image, natural, makeCanvas = newCanvas) {
  const canvas = makeCanvas()
  canvas.width = Math.max(1, Math.min(sampleSide, natural.x))
  canvas.height = Math.max(1, Math.min(sampleSide, natural.y))
  try {
    const context = canvas.getContext('2d', { willReadFrequently: true })
    context.imageSmoothingEnabled = false
    try {
      context.drawImage(image, 0, 0, canvas.width, canvas.height)
    } catch {
      return true
    }
    let data
    try {
      data = context.getImageData(0, 0, canvas.width, canvas.height).data
    } catch {
      return false
    }
    for (let alpha = 3; alpha < data.length; alpha += 4) if (data[alpha] !== 0) return false
    return true
  } finally {
    canvas.width = 0
    canvas.height = 0
  }
}

// The core's answer on a picture the engine drew nothing of: undefined when
// it reads the file whole, else its failure as the reason.
async function coreReading(path) {
  try {
    await govern(coreResource, () =>
      thumbnailRender({ path, fit: 'SquareFit', beam: sampleSide, screenWidth: sampleSide, screenHeight: sampleSide, backingPerCss: 1, gamut: 'srgb' }))
    return undefined
  } catch (failure) {
    return undrawnReason(reasonOf(failure))
  }
}

// Fails with the reason when the engine decoded the picture at `path` but
// drew nothing of it and the core cannot read it whole either. Drawings are
// left as the engine draws them: an empty drawing is a drawing.
export async function checkDrawn(path, image, natural) {
  if (isDrawing(path) || !(natural.x > 0 && natural.y > 0)) return
  if (!drawsNothing(image, natural)) return
  const reason = await coreReading(path)
  if (reason) throw reason
}
