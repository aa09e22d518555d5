import { describe, expect, it } from 'vitest'
import { placeholderPicture } from '../../folders/listing.js'
import { createFlip } from './flip_slots.js'

const folder = ['/p/a.jpg', '/p/b.jpg', '/p/c.jpg', '/p/d.jpg', '/p/e.jpg']

// A bench whose loads finish when the test says, and whose console is a list.
function bench({ failing = [] } = {}) {
  const lines = []
  const loads = []
  const elements = ['one', 'two', 'three'].map((name) => ({ name, src: '', shown: false }))
  const flip = createFlip({
    elements,
    show: (element, shown) => {
      element.shown = shown
    },
    load: (element, path) => new Promise((resolve, reject) => {
      loads.push({ element, path, finish: () => (failing.includes(path) ? reject(new Error(`no ${path}`)) : resolve({ note: `${path} 1ms disk + 2ms memory + 3ms render` })) })
      element.src = path
    }),
    index: async (file) => ({ paths: folder, index: Math.max(0, folder.indexOf(file)) }),
    frame: async () => {},
    console: { log: (line) => lines.push(line), error: (...parts) => lines.push(parts.join(' ')) },
  })
  const finishAll = async () => {
    for (const load of loads.splice(0)) load.finish()
    for (let i = 0; i < 5; i += 1) await Promise.resolve()
  }
  const onScreen = () => elements.filter((element) => element.shown).map((element) => element.src)
  return { flip, lines, loads, finishAll, onScreen }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('the flip bench', () => {
  it('shows a dropped picture once it has loaded, with its neighbours loading beside it', async () => {
    const { flip, lines, loads, finishAll, onScreen } = bench()
    const dropping = flip.drop(['/p/b.jpg', '/p/other.jpg'])
    await settle()
    expect(loads.map((load) => load.path)).toEqual(['/p/a.jpg', '/p/b.jpg', '/p/c.jpg'])
    expect(onScreen()).toEqual([])
    await finishAll()
    await dropping
    expect(onScreen()).toEqual(['/p/b.jpg'])
    expect(lines).toEqual(['on dropped path "/p/b.jpg" - load and show right away', '/p/b.jpg 1ms disk + 2ms memory + 3ms render'])
  })

  it('does not flip past the last picture', async () => {
    const { flip, lines, loads, finishAll, onScreen } = bench()
    const dropping = flip.drop(['/p/e.jpg'])
    await settle()
    await finishAll()
    await dropping
    lines.length = 0
    await flip.flip(1)
    expect(lines).toEqual(['at the edge, no flip'])
    expect(flip.current()).toMatchObject({ index: 4, path: '/p/e.jpg' })
    expect(onScreen()).toEqual(['/p/e.jpg'])
    expect(loads).toEqual([])
  })

  it('flips one picture at a time, in order, each waiting for the picture ahead', async () => {
    const { flip, lines, loads, finishAll, onScreen } = bench()
    const dropping = flip.drop(['/p/a.jpg'])
    await settle()
    await finishAll()
    await dropping
    lines.length = 0
    const seen = []
    const flips = [flip.flip(1), flip.flip(1), flip.flip(1)]
    flips.forEach((promise) => promise.then(() => seen.push(flip.current().path)))
    for (let round = 0; round < 4; round += 1) {
      await settle()
      await finishAll()
    }
    await Promise.all(flips)
    expect(seen).toEqual(['/p/b.jpg', '/p/c.jpg', '/p/d.jpg'])
    expect(onScreen()).toEqual(['/p/d.jpg'])
    expect(lines).toEqual(Array(3).fill('on command to flip forward - flip immediately if ready, or upon loaded'))
    expect(loads).toEqual([])
    await flip.flip(-1)
    expect(flip.current().path).toBe('/p/c.jpg')
  })

  it('shows the placeholder picture for a neighbour that will not load', async () => {
    const { flip, finishAll, onScreen, lines } = bench({ failing: ['/p/c.jpg'] })
    const dropping = flip.drop(['/p/b.jpg'])
    await settle()
    await finishAll()
    await dropping
    await flip.flip(1)
    expect(onScreen()).toEqual([placeholderPicture])
    expect(flip.slots.here.error.message).toBe('no /p/c.jpg')
    expect(lines.some((line) => line.startsWith('Flip error:'))).toBe(false)
  })
})
