// Builds ThumbnailReply bytes for tests: the 20-byte header, then RGBA pixels
// whose every byte is `fill`.
export function makeReply({ width, height, gamut = 0, naturalWidth = width, naturalHeight = height, fill = 7 }) {
  const buffer = new ArrayBuffer(20 + width * height * 4)
  const header = new DataView(buffer)
  ;[width, height, gamut, naturalWidth, naturalHeight].forEach((value, i) => header.setUint32(i * 4, value, true))
  new Uint8Array(buffer, 20).fill(fill)
  return buffer
}
