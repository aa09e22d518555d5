// The page's decoder workers (page_decoder.js): as many as the governor runs
// "web computation" jobs at once, so that four "page" thumbnails decode side
// by side off the page's main thread, which only paints what they hand back
// and stays free for the keys.
//
// Each worker takes one request at a time. A worker left idle for a while
// is ended, and with it everything its decodes left in the web process; the
// next request starts another. A busy worker is never ended: WebKit 2.50
// keeps part of every worker ended with terminate() (its bug 313389), and
// with a worker ended every 250 pictures, twelve pages of 2,000 small PNGs
// took the renderer from 295 to 684 MiB, where kept workers held it at
// about 310.
//
// A worker that cannot start, or
// fails as a whole (its script not loaded, its thread gone), takes no more
// requests: what it held, and every request after, fails with
// `workersUnavailable`, and the caller decodes on the main thread instead.
// A decode that fails in a worker answers the engine's reason, as it would
// on the main thread.

import { governorLimit } from './governor.js'
import { startDecoderWorker } from './page_decoder.js'

export const workersUnavailable = 'decoder workers: not available'

// How long a worker waits for its next request before it is ended.
export const workerIdleMilliseconds = 10_000
// start(): a new worker (a Worker, or anything with postMessage, terminate
// and addEventListener of "message", "error" and "messageerror").
export function makeDecoderPool({
  start = startDecoderWorker, size = governorLimit, idleMilliseconds = workerIdleMilliseconds,
} = {}) {
  const idle = []
  const waiting = []
  let made = 0
  let next = 0
  let broken = false

  function fail(worker) {
    broken = true
    clearTimeout(worker.retiring)
    worker.pending?.reject(workersUnavailable)
    worker.pending = undefined
    worker.terminate()
    for (const job of waiting.splice(0)) job.reject(workersUnavailable)
  }

  function make() {
    const worker = start()
    made += 1
    worker.addEventListener('message', ({ data }) => {
      const job = worker.pending
      if (!job || data?.id !== job.id) return
      worker.pending = undefined
      if (data.error !== undefined) job.reject(data.error)
      else job.resolve(data)
      give(worker)
    })
    worker.addEventListener('error', (event) => {
      event.preventDefault?.()
      fail(worker)
    })
    worker.addEventListener('messageerror', () => fail(worker))
    return worker
  }

  function send(worker, job) {
    clearTimeout(worker.retiring)
    worker.pending = job
    try {
      worker.postMessage({ id: job.id, ...job.request })
    } catch {
      fail(worker)
    }
  }

  function retire(worker) {
    made -= 1
    worker.terminate()
  }

  function give(worker) {
    if (broken) return
    const job = waiting.shift()
    if (job) {
      send(worker, job)
      return
    }
    idle.push(worker)
    worker.retiring = setTimeout(() => {
      idle.splice(idle.indexOf(worker), 1)
      retire(worker)
    }, idleMilliseconds)
  }

  // To an idle worker, else to a new one while there are fewer than the
  // pool's size, else to the queue.
  function dispatch(job) {
    let worker = idle.pop()
    if (!worker && made < size) {
      try {
        worker = make()
      } catch {
        broken = true
        job.reject(workersUnavailable)
        for (const queued of waiting.splice(0)) queued.reject(workersUnavailable)
        return
      }
    }
    if (worker) send(worker, job)
    else waiting.push(job)
  }

  // Answers a promise of the worker's answer ({natural, picture} or {natural,
  // blank} or {natural}); rejects with the decode's reason or with
  // `workersUnavailable`.
  function decode(request) {
    if (broken) return Promise.reject(workersUnavailable)
    return new Promise((resolve, reject) => {
      next += 1
      dispatch({ id: next, request, resolve, reject })
    })
  }

  // {workers: how many are running, idle: how many of them wait}.
  const load = () => ({ workers: made, idle: idle.length })

  return { decode, usable: () => !broken, load }
}

let pool = null

// The page's one pool, made at its first use; none where the page has no
// workers.
export function decoderPool() {
  if (!pool && typeof globalThis.Worker === 'function') pool = makeDecoderPool()
  return pool
}
