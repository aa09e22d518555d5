// The launch report: how long the first frame took, from the process's and
// the page's own clocks, and what memory the window uses once it is at rest.

// The line for the core's Uptimes {process, main} and the page's own clock
// (milliseconds since the page began) at the first frame.
export function launchText({ process, main }, pageClock) {
  if (process > 0) {
    return `launch: first frame ${process} ms after the process started, main began at ${process - main} ms, the page at ${Math.round(process - pageClock)} ms`
  }
  return `launch: first frame ${main} ms after main began; the operating system would not say when the process started`
}

// How long after the first frame the memory at rest is read.
export const restDelay = 2000

export function restText(report) {
  const processes = report.processes.map((entry) => `${entry.kind} ${entry.bytes}`).join(', ')
  return `rest: ${processes}, in bytes, 2 s after the first frame`
}
