// The three-image flip bench: the picture on screen and one on either side,
// each in an image element of its own, flipped by rotating the elements so
// that the picture ahead is already decoded when the flip comes.

import { folderIndex, loadTimed, placeholderPicture } from '../../folders/listing.js'
import { nextFrame } from '../../lib/platform.js'

export const flipTexts = {
  start: 'on start - once on startup, component loaded',
  dropped: (path) => `on dropped path "${path}" - load and show right away`,
  edge: 'at the edge, no flip',
  flip: (direction) => `on command to flip ${direction} - flip immediately if ready, or upon loaded`,
  failure: 'Flip error:',
}

// `elements` are three image elements; `show(element, shown)` shows or hides
// one. The rest is for tests: the loader, the folder listing, the frame and
// the console.
export function createFlip({
  elements, show, load = loadTimed, index: listFolder = folderIndex, frame = nextFrame, console = globalThis.console,
}) {
  const slot = (element) => ({ element, path: undefined, loaded: Promise.resolve(), error: undefined, timing: undefined })
  const slots = { previous: slot(elements[0]), here: slot(elements[1]), next: slot(elements[2]) }
  let paths = []
  let index = 0
  let dropped = false
  let queue = Promise.resolve()

  // Loads the path at `at` into the slot's element; outside the list the slot
  // holds nothing. A failure shows the placeholder picture and is kept.
  function fill(target, at) {
    target.path = at >= 0 && at < paths.length ? paths[at] : undefined
    target.error = undefined
    target.timing = undefined
    if (target.path === undefined) {
      target.loaded = Promise.resolve()
      return
    }
    const path = target.path
    target.loaded = load(target.element, path).then(
      (timing) => {
        if (target.path === path) target.timing = timing
      },
      (error) => {
        if (target.path !== path) return
        target.error = error
        target.element.src = placeholderPicture
      },
    )
  }

  async function drop(dropPaths) {
    const first = dropPaths[0]
    console.log(flipTexts.dropped(first))
    show(slots.here.element, false)
    const listed = await listFolder(first)
    paths = listed.paths
    index = listed.index
    dropped = true
    fill(slots.previous, index - 1)
    fill(slots.here, index)
    fill(slots.next, index + 1)
    const here = slots.here
    await here.loaded
    if (here.timing) console.log(here.timing.note)
    show(here.element, true)
  }

  async function flipNow(step) {
    if (!dropped) return
    const target = index + step
    if (target < 0 || target >= paths.length) {
      console.log(flipTexts.edge)
      return
    }
    const forward = step > 0
    console.log(flipTexts.flip(forward ? 'forward' : 'back'))
    const ahead = forward ? slots.next : slots.previous
    await ahead.loaded
    await frame()
    show(slots.here.element, false)
    show(ahead.element, true)
    const old = index
    index = target
    let freed
    if (forward) {
      freed = slots.previous
      slots.previous = slots.here
      slots.here = slots.next
      slots.next = freed
    } else {
      freed = slots.next
      slots.next = slots.here
      slots.here = slots.previous
      slots.previous = freed
    }
    await frame()
    fill(freed, old + 2 * step)
  }

  // Flips wait for each other, one at a time, in the order asked.
  function flip(step) {
    queue = queue.then(() => flipNow(step)).catch((failure) => console.error(flipTexts.failure, failure))
    return queue
  }

  return { drop, flip, current: () => ({ index, path: slots.here.path, paths }), slots }
}
