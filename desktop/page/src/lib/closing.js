// What the page does in the last moment before its window goes, whichever
// way it goes: its own close does it first, and for a close from outside
// the page (the frame's close button, the window manager, a signal) the core
// asks the page before it lets the window go (log.js answers). A step is a
// plain function that runs at once: whatever it hands down to the core
// reaches it before the answer does.

const steps = new Set()

// Adds a step; answers a function that takes it away again.
export function beforeClosing(step) {
  steps.add(step)
  return () => steps.delete(step)
}

// Runs every step; a failing one goes to the console and the rest still run.
export function closingSteps() {
  for (const step of [...steps]) {
    try {
      step()
    } catch (failure) {
      console.error('closing:', failure)
    }
  }
}
