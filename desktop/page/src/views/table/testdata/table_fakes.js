// A page clock and animation frames that the table's tests move by hand.

import { flushPromises } from '@vue/test-utils'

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
