// Every picture the page hands to the web engine (a decoder worker's
// decode, an image tile, the cache's image element) is told to the core
// first, and its drawing after: a picture that ends the engine ends its web
// process, and the core, which then starts the page again, holds what was in
// the engine at that moment (the ending's suspects). The page that starts
// asks for them once:
// - a refused one fails like a picture that did not load, with
//   `endedOnIt`: left out of its bucket and counted, the error picture on the
//   table;
// - a suspected one (it was in the engine with others) is handed over
//   alone, once nothing else is in the engine, so that an ending it causes
//   again names it alone; the rest goes first.
// The reports travel in batches: hand-overs that come together go in one
// call, answered before any of their decodes start, and the drawn ones ride
// along with the next (or go after a short wait). A report that fails leaves
// the picture to the engine as before: the window only loses a suspect.
//
// A picture that stays in the engine once drawn, as an animation goes on
// decoding its frames where it is shown, is settled when it has shown its
// frames once: the core hears it drawn and handed over again in one report,
// so that an ending still names it but no longer takes it for a suspect a
// second time, and it no longer keeps a suspect waiting or alone.

import * as bridge from '../bridge.js'
import * as log from '../lib/log.js'

export const endedOnIt = 'the web view ended while drawing it'

// How long a drawn picture's report waits for a hand-over to ride with.
export const drawnDelay = 100

// report({handed, drawn}) and ask(): the core's (bridge.js); handDownLog():
// the log's pending rows, handed down beside each batch of hand-overs so
// that the rows before an ending reach the core.
export function makeEngineHandover({
  report = (pictures) => bridge.pagePictures(pictures),
  ask = () => bridge.pageSuspects(),
  handDownLog = () => log.logHandDownNow(),
} = {}) {
  let learned
  const refused = new Set()
  const suspected = new Set()
  const queued = [] // {path, sent}
  let drawn = []
  let settled = [] // drawn and handed over again in one report
  let flushing = false
  let drawnTimer
  let inEngine = 0
  let alone = false
  const waiting = [] // {path, suspect, admit}
  // Each kind of failure is told once: a core that refuses one report
  // refuses them all.
  const told = new Set()
  const tell = (what) => (failure) => {
    if (told.has(what)) return
    told.add(what)
    console.error(`engine hand-over, ${what}:`, failure)
  }

  function learn() {
    learned ??= Promise.resolve()
      .then(ask)
      .then((answer) => {
        for (const path of answer?.refused ?? []) refused.add(path)
        for (const path of answer?.suspected ?? []) suspected.add(path)
      })
      .catch(tell('asking for the suspects'))
    return learned
  }

  function flush() {
    flushing = false
    clearTimeout(drawnTimer)
    drawnTimer = undefined
    const sending = queued.splice(0)
    const paths = [...sending.map(({ path }) => path), ...settled]
    const done = [...drawn, ...settled]
    drawn = []
    settled = []
    if (paths.length === 0 && done.length === 0) return
    Promise.resolve()
      .then(() => {
        if (paths.length > 0) handDownLog()
      })
      .catch(tell('handing the log down'))
    Promise.resolve()
      .then(() => report({ handed: paths, drawn: done }))
      .catch(tell('reporting'))
      .finally(() => {
        for (const { sent } of sending) sent()
      })
  }

  function schedule() {
    if (queued.length > 0) {
      if (!flushing) {
        flushing = true
        queueMicrotask(flush)
      }
    } else if ((drawn.length > 0 || settled.length > 0) && drawnTimer === undefined && !flushing) {
      drawnTimer = setTimeout(flush, drawnDelay)
    }
  }

  // Lets in whoever waits, in order, while no suspect is in the engine; a
  // suspect only into an empty engine, and nobody beside it. Suspects thus
  // wait until the rest is drawn: a page of many is not held up behind them.
  function admitWaiting() {
    for (let i = 0; i < waiting.length && !alone;) {
      const next = waiting[i]
      if (next.suspect && inEngine > 0) {
        i += 1
        continue
      }
      waiting.splice(i, 1)
      inEngine += 1
      if (next.suspect) alone = true
      next.admit()
    }
  }

  // Why the picture is not handed to the engine, once the suspects are
  // known; undefined when it may be.
  async function refusal(path) {
    await learn()
    return refused.has(path) ? endedOnIt : undefined
  }

  // Hands the picture to the engine: resolves, once the core has heard of
  // it, with the function to call when the engine has drawn it (or failed,
  // or it was let go); rejects with `endedOnIt` for a refused picture. The
  // function's `settle` says that a picture the engine goes on drawing has
  // been drawn once through.
  async function handOver(path) {
    await learn()
    if (refused.has(path)) throw endedOnIt
    const suspect = suspected.has(path)
    await new Promise((admit) => {
      waiting.push({ path, suspect, admit })
      admitWaiting()
    })
    await new Promise((sent) => {
      queued.push({ path, sent })
      schedule()
    })
    let done = false
    let calm = false
    // No longer counted among those in the engine: a suspect waiting may go in.
    const leave = () => {
      inEngine -= 1
      if (suspect) {
        alone = false
        suspected.delete(path)
      }
    }
    const release = () => {
      if (done) return
      done = true
      if (!calm) leave()
      drawn.push(path)
      schedule()
      admitWaiting()
    }
    release.settle = () => {
      if (done || calm) return
      calm = true
      leave()
      settled.push(path)
      schedule()
      admitWaiting()
    }
    return release
  }

  // {inEngine, waiting, suspected, refused}: counts, for the tests and the
  // developer tables.
  const load = () => ({ inEngine, waiting: waiting.length, suspected: suspected.size, refused: refused.size })

  return { handOver, refusal, learn, load }
}

let handover = null

// The page's one hand-over, made at its first use.
export function engineHandover() {
  handover ??= makeEngineHandover()
  return handover
}
