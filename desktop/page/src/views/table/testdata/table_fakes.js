// A page clock and animation frames that the table's tests move by hand.

import { vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { fakeEngine } from '../../../images/testdata/fake_engine.js'
import { pictureCore } from '../../../images/testdata/picture_core.js'

export function fakeFrames() {
  const clock = { t: 1000 }
  const pending = []
  return {
    clock,
    now: () => clock.t,
    nextFrame: () => new Promise((resolve) => pending.push(resolve)),
    pending,
    // Lets every waiting step run, giving each frame asked for in turn 16 ms
    // after the last, until nothing waits for a frame.
    async run(limit = 100) {
      for (let i = 0; i < limit; i += 1) {
        await flushPromises()
        if (pending.length === 0) return
        clock.t += 16
        for (const resolve of pending.splice(0)) resolve(clock.t)
      }
      throw new Error('fake frames: the page kept asking for frames')
    },
    // Lets the page's work and its frames run until the condition holds.
    async until(condition) {
      for (let i = 0; i < 200; i += 1) {
        await this.run()
        if (condition()) return
        await new Promise((resolve) => setTimeout(resolve, 0))
      }
      throw new Error('the table never got there')
    },
  }
}

// The modules the tables over the real image cache replace, as factories for
// vi.mock: the core behind the bridge, the frames and the log, all read from
// the test's own `fake` ({ core, frames, logged }).
export const coreBridge = (fake) => ({
  invoke: (name, args) => fake.core.invoke(name, args),
  homeFolder: async () => '/home/ada',
  windowLabel: () => 'window-1',
  pagePictures: async () => null,
  pageSuspects: async () => ({ refused: [], suspected: [] }),
})

export const framedPlatform = async (fake, importOriginal) => ({
  ...(await importOriginal()),
  platformName: () => 'linux',
  nextFrame: () => fake.frames.nextFrame(),
})

export const keptLog = async (fake, importOriginal) => ({
  ...(await importOriginal()),
  logLine: (text) => fake.logged.push(text),
  logFailure: (context, failure) => fake.logged.push(`${context}: ${failure?.message ?? failure}`),
  logFlip: () => {},
  logLoad: () => {},
})

// A fresh start for a test over the real image cache: new modules, a core
// that holds these pictures, new frames, an empty log and an engine.
export function freshCore(fake, pictures) {
  vi.resetModules()
  vi.restoreAllMocks()
  fake.logged = []
  fake.frames = fakeFrames()
  fake.core = pictureCore({ pictures })
  fakeEngine()
}
