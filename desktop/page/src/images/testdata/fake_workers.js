// Stand-ins for the page's decoder workers in happy-dom, over fake_engine.js:
// a Worker that answers each request with page_decoder.js's own code on a
// later turn, and an OffscreenCanvas that is a canvas of the fake engine
// with transferToImageBitmap. Call it after fakeEngine() in a test's
// beforeEach; `failing` makes every worker fail as a whole once started, as
// a worker whose script never loads does.

import { vi } from 'vitest'
import { answerRequest } from '../page_decoder.js'

export function fakeWorkers(engine, { failing = false } = {}) {
  // started: every worker made; requests: every request they took, in
  // order; most: the most requests one worker held at once; pictures: the
  // thumbnails they handed back.
  const workers = { started: [], requests: [], most: 0, pictures: [] }

  const makeCanvas = () => {
    const canvas = document.createElement('canvas')
    canvas.transferToImageBitmap = () => {
      const picture = {
        width: canvas.width, height: canvas.height, drawnFrom: canvas, closed: false,
        close() {
          this.closed = true
          this.width = 0
          this.height = 0
        },
      }
      workers.pictures.push(picture)
      return picture
    }
    return canvas
  }
  // Each bitmap a worker decodes is marked as the worker's.
  const workerEngine = {
    decode: async (blob, options) => Object.assign(await createImageBitmap(blob, options), { inWorker: true }),
    makeCanvas,
  }

  vi.stubGlobal('OffscreenCanvas', class {
    constructor(width, height) {
      const canvas = makeCanvas()
      Object.assign(canvas, { width, height })
      return canvas
    }
  })
  vi.stubGlobal('Worker', class extends EventTarget {
    constructor(url, options) {
      super()
      this.held = 0
      this.terminated = false
      workers.started.push({ url: String(url), options, worker: this })
      if (failing) setTimeout(() => this.dispatchEvent(new Event('error')))
    }

    postMessage(data) {
      if (failing) return
      workers.requests.push(data)
      this.held += 1
      workers.most = Math.max(workers.most, this.held)
      setTimeout(async () => {
        const reply = await answerRequest(data, workerEngine)
        this.held -= 1
        if (!this.terminated) this.dispatchEvent(new MessageEvent('message', { data: reply }))
      })
    }

    terminate() {
      this.terminated = true
    }
  })
  return workers
}
