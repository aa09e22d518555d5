import { afterEach, describe, expect, it, vi } from 'vitest'
import { makeDecoderPool, workersUnavailable } from './decoder_pool.js'

// Workers that keep what they were sent and answer when the test says.
function standIns() {
  const made = []
  const start = () => {
    const worker = new EventTarget()
    worker.sent = []
    worker.terminated = false
    worker.postMessage = (data) => worker.sent.push(data)
    worker.terminate = () => (worker.terminated = true)
    worker.answer = (data) => worker.dispatchEvent(new MessageEvent('message', { data }))
    worker.fail = () => worker.dispatchEvent(new Event('error'))
    made.push(worker)
    return worker
  }
  return { made, start }
}

const outcome = (promise) => promise.then((value) => ['answered', value], (reason) => ['failed', reason])

afterEach(() => vi.useRealTimers())

describe('the decoder pool', () => {
  it('starts workers as they are needed, up to its size, each taking one request at a time in order', async () => {
    const { made, start } = standIns()
    const pool = makeDecoderPool({ start, size: 2 })
    const first = outcome(pool.decode({ n: 1 }))
    expect(made).toHaveLength(1)
    const rest = [2, 3, 4].map((n) => outcome(pool.decode({ n })))
    expect(made).toHaveLength(2)
    expect(made.map((worker) => worker.sent.map((data) => data.n))).toEqual([[1], [2]])

    // An answer to another request is not this one's.
    made[0].answer({ id: made[1].sent[0].id, natural: { x: 9, y: 9 } })
    made[0].answer({ id: made[0].sent[0].id, natural: { x: 1, y: 1 } })
    expect(await first).toEqual(['answered', { id: 1, natural: { x: 1, y: 1 } }])
    expect(made[0].sent.map((data) => data.n)).toEqual([1, 3])

    made[1].answer({ id: made[1].sent[0].id, error: 'The source image could not be decoded.' })
    made[0].answer({ id: made[0].sent[1].id, natural: { x: 3, y: 3 } })
    made[1].answer({ id: made[1].sent[1].id, natural: { x: 4, y: 4 } })
    expect((await Promise.all(rest)).map(([how, value]) => [how, value.natural ?? value])).toEqual([
      ['failed', 'The source image could not be decoded.'],
      ['answered', { x: 3, y: 3 }],
      ['answered', { x: 4, y: 4 }],
    ])
    expect(made).toHaveLength(2)
    expect(pool.usable()).toBe(true)
  })

  it('gives up on its workers when one fails as a whole: what it held, what waits and what comes after fail as unavailable', async () => {
    const { made, start } = standIns()
    const pool = makeDecoderPool({ start, size: 2 })
    const asked = [1, 2, 3, 4].map((n) => outcome(pool.decode({ n })))
    made[1].answer({ id: made[1].sent[0].id, natural: { x: 2, y: 2 } })
    made[0].fail()
    // The other worker ends the picture it has.
    made[1].answer({ id: made[1].sent[1].id, natural: { x: 3, y: 3 } })
    expect(await Promise.all(asked)).toEqual([
      ['failed', workersUnavailable],
      ['answered', { id: 2, natural: { x: 2, y: 2 } }],
      ['answered', { id: 3, natural: { x: 3, y: 3 } }],
      ['failed', workersUnavailable],
    ])
    expect(made[0].terminated).toBe(true)
    expect(pool.usable()).toBe(false)
    expect(await outcome(pool.decode({ n: 4 }))).toEqual(['failed', workersUnavailable])
    expect(made).toHaveLength(2)
  })

  it('ends a worker left idle for its time, keeps one that got work before, and starts another when needed', async () => {
    vi.useFakeTimers()
    const { made, start } = standIns()
    const pool = makeDecoderPool({ start, size: 2, idleMilliseconds: 1000 })
    const asked = [1, 2].map((n) => pool.decode({ n }))
    made[0].answer({ id: made[0].sent[0].id, natural: { x: 1, y: 1 } })
    await asked[0]
    vi.advanceTimersByTime(900)
    const third = pool.decode({ n: 3 }) // to the idle worker, whose time starts again
    expect(made[0].sent.map((data) => data.n)).toEqual([1, 3])
    made[1].answer({ id: made[1].sent[0].id, natural: { x: 2, y: 2 } })
    made[0].answer({ id: made[0].sent[1].id, natural: { x: 3, y: 3 } })
    await Promise.all([asked[1], third])
    expect(pool.load()).toEqual({ workers: 2, idle: 2 })
    vi.advanceTimersByTime(999)
    expect(made.map((worker) => worker.terminated)).toEqual([false, false])
    vi.advanceTimersByTime(1)
    expect(made.map((worker) => worker.terminated)).toEqual([true, true])
    expect(pool.load()).toEqual({ workers: 0, idle: 0 })

    const fourth = pool.decode({ n: 4 })
    expect(made).toHaveLength(3)
    made[2].answer({ id: made[2].sent[0].id, natural: { x: 4, y: 4 } })
    expect((await fourth).natural).toEqual({ x: 4, y: 4 })
  })

  it('keeps a busy worker however many pictures it makes', async () => {
    const { made, start } = standIns()
    const pool = makeDecoderPool({ start, size: 1 })
    for (let n = 0; n < 1000; n += 1) {
      const asked = pool.decode({ n })
      made[0].answer({ id: made[0].sent[n].id, natural: { x: n, y: n } })
      expect((await asked).natural.x).toBe(n)
    }
    expect(made).toHaveLength(1)
    expect(made[0].terminated).toBe(false)
    expect(pool.load()).toEqual({ workers: 1, idle: 1 })
  })

  it('is unavailable where no worker can be started', async () => {
    const pool = makeDecoderPool({ start: () => { throw new Error('SecurityError: the policy refuses it') } })
    expect(await outcome(pool.decode({ n: 1 }))).toEqual(['failed', workersUnavailable])
    expect(pool.usable()).toBe(false)
  })
})
