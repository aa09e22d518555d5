import { describe, expect, it } from 'vitest'
import { durationText, shareText } from './memory_text.js'

describe('shareText', () => {
  it.each([
    ['a plain share', 1, 4, 'in use', '25% of the 4 bytes in use'],
    // 145 / 1000 * 100 is 14.499999999999998 in doubles
    ['a half rounds up, exactly', 145, 1000, 'x', '15% of the 1000 bytes x'],
    ['just under a half rounds down', 1449, 10000, 'x', '14% of the 9 KB x'],
    ['a share above the whole is shown as computed', 300, 200, 'in use', '150% of the 200 bytes in use'],
    ['no part', 0, 10, 'x', '0% of the 10 bytes x'],
    ['a whole of 0 gives nothing', 5, 0, 'x', ''],
    ['a large machine', 3 * 2 ** 40, 2 ** 42, 'this computer has', '75% of the 4096 GB this computer has'],
  ])('%s', (_, part, whole, phrase, text) => {
    expect(shareText(part, whole, phrase)).toBe(text)
  })
})

describe('durationText', () => {
  it.each([
    [0, '0 ms'],
    [999, '999 ms'],
    [1000, '1.0 s'],
    [2345, '2.3 s'],
    [59999, '60.0 s'],
  ])('%d ms', (milliseconds, text) => {
    expect(durationText(milliseconds)).toBe(text)
  })
})
