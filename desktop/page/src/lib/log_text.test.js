import { describe, expect, it } from 'vitest'
import { logText } from './log_text.js'
import { twinCases } from './testdata/twins.js'

// The page's string for a name's bytes: each byte that is not part of
// well-formed UTF-8 is the lone surrogate U+DC00 plus the byte, as the core
// sends it.
function pageString(hex) {
  const bytes = (hex.match(/../g) ?? []).map((pair) => parseInt(pair, 16))
  const strict = new TextDecoder('utf-8', { fatal: true })
  let text = ''
  for (let at = 0; at < bytes.length;) {
    const length = [1, 2, 3, 4].find((n) => {
      try {
        strict.decode(Uint8Array.from(bytes.slice(at, at + n)))
        return true
      } catch {
        return false
      }
    })
    if (length === undefined) {
      text += String.fromCharCode(0xdc00 + bytes[at])
      at += 1
    } else {
      text += strict.decode(Uint8Array.from(bytes.slice(at, at + length)))
      at += length
    }
  }
  return text
}

describe('the twin of the core', () => {
  it('gives each shared case the line the core gives', () => {
    const { cases } = twinCases('log_text_cases.json')
    expect(cases.length).toBeGreaterThanOrEqual(20)
    for (const { what, text, bytes, line } of cases) expect(logText(text ?? pageString(bytes)), what).toBe(line)
  })
})

describe('texts only the page holds', () => {
  it.each([
    ['a lone high surrogate', 'a\ud800b', 'a\\ud800b'],
    ['a lone low surrogate outside the byte escapes', 'a\udc00b', 'a\\udc00b'],
    ['a pair the wrong way round', '\ude00\ud83d', '\\ude00\\ud83d'],
    ['a pair, an emoji', '\ud83d\ude00', '\ud83d\ude00'],
    ['a number', 42, '42'],
    ['an error, by its text', new Error('bad\nname'), 'Error: bad\\nname'],
  ])('%s', (_, text, line) => {
    expect(logText(text)).toBe(line)
  })

  it('leaves no line break, control or lone surrogate in any text', () => {
    let every = ''
    for (let unit = 0; unit < 0x10000; unit += 1) every += String.fromCharCode(unit)
    const line = logText(every)
    expect(line).not.toMatch(/[\u0000-\u001f\u007f-\u009f\u2028\u2029\p{Cs}]/u)
    // Escapes are JSON's: the line reads back as the text.
    expect(JSON.parse(`"${line.replaceAll('"', '\\"')}"`)).toBe(every)
  })
})
