import { describe, expect, it } from 'vitest'
import { endedOnIt, makeEngineHandover } from './engine_handover.js'

// A core that records each report and answers the suspects it is given.
function fakeCore(suspects = { refused: [], suspected: [] }) {
  const reports = []
  return {
    reports,
    report: async (pictures) => {
      reports.push(structuredClone(pictures))
      return null
    },
    ask: async () => suspects,
    handDownLog: () => {},
  }
}

const settle = () => new Promise((done) => setTimeout(done, 0))

describe('the engine hand-over', () => {
  it('tells the core of pictures handed over together in one report, before any of them is decoded', async () => {
    const core = fakeCore()
    const handover = makeEngineHandover(core)
    const handed = ['/p/a.jpg', '/p/b.jpg', '/p/c.jpg'].map((path) => handover.handOver(path))
    const releases = await Promise.all(handed)
    expect(core.reports).toEqual([{ handed: ['/p/a.jpg', '/p/b.jpg', '/p/c.jpg'], drawn: [] }])
    // The drawn ride with the next hand-over.
    releases[0]()
    releases[1]()
    releases[1]() // a second call changes nothing
    await handover.handOver('/p/d.jpg')
    expect(core.reports[1]).toEqual({ handed: ['/p/d.jpg'], drawn: ['/p/a.jpg', '/p/b.jpg'] })
  })

  it('reports a drawn picture on its own after a short wait when no hand-over comes', async () => {
    const core = fakeCore()
    const handover = makeEngineHandover(core)
    const release = await handover.handOver('/p/a.jpg')
    release()
    await new Promise((done) => setTimeout(done, 150))
    expect(core.reports).toEqual([
      { handed: ['/p/a.jpg'], drawn: [] },
      { handed: [], drawn: ['/p/a.jpg'] },
    ])
  })

  it('refuses a picture the engine ended on, and asks the core for the suspects once', async () => {
    let asked = 0
    const core = fakeCore()
    const handover = makeEngineHandover({ ...core, ask: async () => ((asked += 1), { refused: ['/p/bad.bmp'], suspected: [] }) })
    await expect(handover.handOver('/p/bad.bmp')).rejects.toBe(endedOnIt)
    expect(await handover.refusal('/p/bad.bmp')).toBe(endedOnIt)
    expect(await handover.refusal('/p/good.jpg')).toBeUndefined()
    expect(asked).toBe(1)
    expect(core.reports).toEqual([])
  })

  it('hands a suspect over alone, once the rest has been drawn', async () => {
    const core = fakeCore({ refused: [], suspected: ['/p/maybe.png'] })
    const handover = makeEngineHandover(core)
    const first = await handover.handOver('/p/one.jpg')
    const order = []
    const suspect = handover.handOver('/p/maybe.png').then((release) => (order.push('maybe'), release))
    // Those after it go first: the engine is not empty for the suspect yet.
    const later = await handover.handOver('/p/later.jpg')
    await settle()
    expect(order).toEqual([])
    expect(handover.load()).toMatchObject({ inEngine: 2, waiting: 1 })
    first()
    await settle()
    expect(order).toEqual([])
    later()
    const releaseSuspect = await suspect
    expect(order).toEqual(['maybe'])
    expect(handover.load()).toMatchObject({ inEngine: 1, waiting: 0, suspected: 1 })
    // Nobody beside it.
    const after = handover.handOver('/p/after.jpg').then((release) => (order.push('after'), release))
    await settle()
    expect(order).toEqual(['maybe'])
    releaseSuspect()
    await after
    expect(order).toEqual(['maybe', 'after'])
    // Drawn, it is a suspect no more.
    expect(handover.load().suspected).toBe(0)
    const reported = core.reports.flatMap((report) => report.handed)
    expect(reported).toEqual(['/p/one.jpg', '/p/later.jpg', '/p/maybe.png', '/p/after.jpg'])
  })

  it('settles an animated suspect once it has shown its frames: the core hears it drawn and handed again, and the rest goes in', async () => {
    const core = fakeCore({ refused: [], suspected: ['/p/moving.gif'] })
    const handover = makeEngineHandover(core)
    const release = await handover.handOver('/p/moving.gif')
    const order = []
    const after = handover.handOver('/p/after.jpg').then((releaseAfter) => (order.push('after'), releaseAfter))
    await settle()
    expect(order).toEqual([]) // nobody beside a suspect while it shows its frames
    release.settle()
    release.settle() // once is enough
    const releaseAfter = await after
    expect(handover.load()).toMatchObject({ inEngine: 1, suspected: 0 })
    expect(core.reports.slice(1)).toEqual([{ handed: ['/p/after.jpg', '/p/moving.gif'], drawn: ['/p/moving.gif'] }])
    // Let go at last, it is drawn once more for the core, and counted out once only.
    release()
    releaseAfter()
    await new Promise((done) => setTimeout(done, 150))
    expect(core.reports.at(-1)).toEqual({ handed: [], drawn: ['/p/moving.gif', '/p/after.jpg'] })
    expect(handover.load()).toMatchObject({ inEngine: 0, waiting: 0 })
  })

  // What the core keeps of the reports, as its window module counts them.
  it('leaves a settled picture in the engine for the core until it is let go', async () => {
    const core = fakeCore()
    const handover = makeEngineHandover(core)
    const release = await handover.handOver('/p/moving.gif')
    release.settle()
    await new Promise((done) => setTimeout(done, 150))
    const inEngine = () => {
      const counts = new Map()
      for (const { handed, drawn } of core.reports) {
        for (const path of handed) counts.set(path, (counts.get(path) ?? 0) + 1)
        for (const path of drawn) counts.set(path, (counts.get(path) ?? 0) - 1)
      }
      return [...counts].filter(([, count]) => count > 0).map(([path]) => path)
    }
    expect(inEngine()).toEqual(['/p/moving.gif'])
    release()
    await new Promise((done) => setTimeout(done, 150))
    expect(inEngine()).toEqual([])
  })

  it('goes on when the core cannot be told or asked', async () => {
    const handover = makeEngineHandover({
      report: async () => {
        throw 'shell: the calling window is gone'
      },
      ask: async () => {
        throw 'shell: there is no operation named page.suspects'
      },
      handDownLog: () => {},
    })
    const release = await handover.handOver('/p/a.jpg')
    release()
    expect(await handover.refusal('/p/a.jpg')).toBeUndefined()
  })
})
