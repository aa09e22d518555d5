// A small seeded generator, so a test of many random inputs sees the same
// ones on every run and a failure can be replayed. For tests only.

export function seeded(seed) {
  let state = seed >>> 0
  const next = () => {
    state = (state * 1103515245 + 12345) >>> 0
    return state / 2 ** 32
  }
  return {
    below: (n) => Math.floor(next() * n),
    pick: (items) => items[Math.floor(next() * items.length)],
    bytes(count) {
      const bytes = new Uint8Array(count)
      for (let i = 0; i < count; i += 1) bytes[i] = Math.floor(next() * 256)
      return bytes
    },
  }
}
