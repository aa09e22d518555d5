// A stand-in for the engine's intersection observers (tile_sight.js): each
// observed cell stands where the test puts it, by its data-path, "view"
// unless told otherwise, and the observers answer as the engine would, in a
// task after each change; anything else observed stays out of sight. Install
// it with vi.stubGlobal in a beforeEach.

export function fakeSight() {
  const observers = new Set()
  const places = new Map() // path: "view", "near" or "far"
  const placeOf = (element) => {
    const path = element.dataset?.path
    return path === undefined ? 'far' : places.get(path) ?? 'view'
  }

  class Observer {
    constructor(callback, { rootMargin } = {}) {
      this.callback = callback
      this.reachesNear = Boolean(rootMargin)
      this.targets = new Set()
      observers.add(this)
    }

    entry(target) {
      const place = placeOf(target)
      const isIntersecting = place === 'view' || (this.reachesNear && place === 'near')
      return { target, isIntersecting, boundingClientRect: { width: 120, height: 90 } }
    }

    tell(targets) {
      const entries = [...targets].map((target) => this.entry(target))
      setTimeout(() => this.callback(entries.filter(({ target }) => this.targets.has(target)), this))
    }

    observe(target) {
      this.targets.add(target)
      this.tell([target])
    }

    unobserve(target) {
      this.targets.delete(target)
    }

    disconnect() {
      this.targets.clear()
      observers.delete(this)
    }
  }

  return {
    Observer,
    // Puts the cells of these paths in the view, near it, or far from it.
    place(paths, place) {
      for (const path of paths) places.set(path, place)
      for (const observer of observers) observer.tell([...observer.targets].filter((target) => paths.includes(target.dataset.path)))
    },
    watched: () => [...observers].reduce((count, observer) => count + observer.targets.size, 0),
  }
}
