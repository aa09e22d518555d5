import { describe, expect, it } from 'vitest'
import { helpText } from './help_text.js'

// The panel as it must read, character for character.
const golden = [
  '                                      Vamu',
  '',
  '                                 H    [H]elp',
  '                                 I    [I]nformation',
  '                                 S    [S]ettings, from the contact sheet',
  '',
  'double click                          Back to the contact sheet',
  'double click a thumbnail              Its picture, full screen',
  '                     Esc|Backspace    Close the window',
  'mouse wheel    PgDn|Up|Ctrl+arrows    Flip through images in order',
  '',
  'drag                        arrows    Pan',
  '                             space    Center image large in frame',
  '                                 F    [F]it image within frame',
  '                                 W    Size [W]idth to frame',
  '',
  'Ctrl + mouse wheel             +|-    Zoom around frame center',
  'right drag up|down                    Zoom around drag start',
  '                               1-6    Exactly 1-6 CSS pixels per picture pixel',
  '                                 R    [R]asterized or Smooth',
  '',
  '                                 G    Gamma on and off',
  'Shift + mouse wheel      Shift +|-    Gamma more and less',
  'Shift + right drag up|down            Smooth gamma',
].join('\n') + '\n'

describe('the help panel text', () => {
  it('reads exactly as written, ending with a line break', () => {
    expect(helpText('linux')).toBe(golden)
    expect(helpText('windows')).toBe(golden)
  })

  it('names Esc alone on the Mac', () => {
    const lines = helpText('mac').split('\n')
    expect(lines[8]).toBe(' '.repeat(31) + 'Esc    Close the window')
    expect(lines.filter((_, i) => i !== 8)).toEqual(golden.split('\n').filter((_, i) => i !== 8))
  })
})
