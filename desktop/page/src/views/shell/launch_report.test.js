import { describe, expect, it } from 'vitest'
import { launchText, restText } from './launch_report.js'

describe('the launch report', () => {
  it('measures from the process start when the system says when that was', () => {
    expect(launchText({ process: 812, main: 790 }, 433.6)).toBe(
      'launch: first frame 812 ms after the process started, main began at 22 ms, the page at 378 ms',
    )
  })

  it('measures from main alone when the process start is unknown', () => {
    expect(launchText({ process: 0, main: 640 }, 100)).toBe(
      'launch: first frame 640 ms after main began; the operating system would not say when the process started',
    )
  })

  it('lists every process of the memory at rest', () => {
    const report = { processes: [{ kind: 'host', bytes: 52428800 }, { kind: 'renderer', bytes: 104857600 }] }
    expect(restText(report)).toBe('rest: host 52428800, renderer 104857600, in bytes, 2 s after the first frame')
  })
})
