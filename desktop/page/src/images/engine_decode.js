// The engine's decode of an image element, within a bound. The engine
// leaves the decode of some damaged GIFs pending for good, though the
// element has read the file and knows its size; whatever waits on it waits
// for ever: a picture counted in the engine until it is decoded and painted
// keeps every suspect out of it, and the sheet stops filling. Past the
// bound, an element that has its size counts as decoded (the engine paints
// what it has of it), and one without fails as an undecodable picture does.

export const decodeBound = 5000

export const notDecodedInTime = `the engine did not decode it within ${decodeBound / 1000} s`

// Resolves once the element's decode has, or once the bound has passed with
// its size known; rejects with the decode's failure, or `notDecodedInTime`.
export async function decodedWithin(image, bound = decodeBound) {
  let timer
  const late = new Promise((resolve) => {
    timer = setTimeout(resolve, bound)
  })
  try {
    const decoded = await Promise.race([image.decode().then(() => true), late.then(() => false)])
    if (decoded) return
    if (image.complete && image.naturalWidth > 0 && image.naturalHeight > 0) return
    throw new Error(notDecodedInTime)
  } finally {
    clearTimeout(timer)
  }
}
