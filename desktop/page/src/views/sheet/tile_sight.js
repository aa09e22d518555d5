// Which of a flow's cells are near the sheet's view and which are in it, as
// the sheet scrolls: two intersection observers over the sheet's scroller,
// one reaching a screen beyond the view each way, one the view itself. A
// cell the engine has not laid out (in a bucket it skips off screen) has no
// size and counts as neither, wherever it stands.

// What the sheet provides its flows: a function answering its scroller.
export const sheetScroller = Symbol('the sheet\'s scroller')

// How far beyond the view a cell counts as near.
export const nearMargin = '100% 0px'

// root: the sheet's scroller (none: the window's view); onNear(tile, near)
// and onView(tile, inView): what the observers say of each cell, whenever
// it changes. Where the page has no observers, every cell is in view.
export function makeTileSight({ root = null, onNear, onView, Observer = globalThis.IntersectionObserver }) {
  if (typeof Observer !== 'function') {
    return {
      watch(element, tile) {
        onNear(tile, true)
        onView(tile, true)
      },
      unwatch() {},
      stop() {},
    }
  }
  const tiles = new Map() // cell element: its tile
  const seen = (answer) => (entries) => {
    for (const entry of entries) {
      const tile = tiles.get(entry.target)
      if (!tile) continue
      const { width, height } = entry.boundingClientRect
      answer(tile, entry.isIntersecting && width > 0 && height > 0)
    }
  }
  const near = new Observer(seen(onNear), { root, rootMargin: nearMargin })
  const view = new Observer(seen(onView), { root })
  return {
    watch(element, tile) {
      tiles.set(element, tile)
      near.observe(element)
      view.observe(element)
    },
    unwatch(element) {
      if (!tiles.delete(element)) return
      near.unobserve(element)
      view.unobserve(element)
    },
    stop() {
      near.disconnect()
      view.disconnect()
      tiles.clear()
    },
  }
}
