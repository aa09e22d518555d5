import { describe, expect, it } from 'vitest'
import { screenText } from './screen_text.js'

describe('the screen bench', () => {
  it('writes each figure on its own line with where it came from', () => {
    const lines = screenText({
      ratio: 2, windowScale: 2, monitorScale: 2, screen: { x: 1280, y: 800 }, monitor: { x: 2560, y: 1600 }, panel: { x: 2560, y: 1600 },
    }).split('\n')
    expect(lines).toHaveLength(9)
    expect(lines.slice(0, 2)).toEqual(['measuring the screen', ''])
    expect(lines[2]).toMatch(/^2 {2}the page's/)
    expect(lines[6]).toMatch(/^1280 × 800 {2}the page's .* css pixels$/)
    expect(lines[7]).toMatch(/^2560 × 1600 {2}the shell's .* backing pixels$/)
    expect(lines[8]).toMatch(/^2560 × 1600 {2}the core's panel_resolution/)
  })
})
