import { describe, expect, it } from 'vitest'
import { Data, makeBin, makeData } from './data.js'
import { seeded } from './testdata/seeded.js'
import { twinCases } from './testdata/twins.js'

const hex = (text) => Uint8Array.from(text.match(/../g) ?? [], (pair) => parseInt(pair, 16))

const seededBytes = (count, seed) => seeded(seed).bytes(count)

describe('the twins of the core', () => {
  const { cases } = twinCases('encoding_cases.json')

  it('write base16 and base32 as the core does, and read them back', () => {
    expect(cases.length).toBeGreaterThan(5)
    for (const { bytes, base16, base32 } of cases) {
      const data = makeData({ array: hex(bytes) })
      expect(data.base16(), bytes).toBe(base16)
      expect(data.base32(), bytes).toBe(base32)
      expect([...makeData({ base16 }).array()]).toEqual([...hex(bytes)])
      expect([...makeData({ base32 }).array()]).toEqual([...hex(bytes)])
    }
  })
})

describe('encodings', () => {
  it('round-trip every length across the bit phases of base32, base62 and base64', () => {
    for (let size = 0; size <= 40; size += 1) {
      const bytes = seededBytes(size, size + 1)
      const data = makeData({ array: bytes })
      for (const name of ['base16', 'base32', 'base62', 'base64']) {
        const back = makeData({ [name]: data[name]() })
        expect([...back.array()], `${name} of ${size} bytes`).toEqual([...bytes])
      }
    }
  })

  it('take the four-bit symbol of base62 for runs of ones', () => {
    const ones = makeData({ array: new Uint8Array([255, 255, 255]) })
    // five runs of four, then the last four ones with two bits past the end
    expect(ones.base62()).toBe('zzzzzy')
    expect([...makeData({ base62: 'zzzzzy' }).array()]).toEqual([255, 255, 255])
    expect(makeData({ array: new Uint8Array([0]) }).base62()).toBe('00')
  })

  it('write a long base64 text as one encoding, with padding only at its end', () => {
    const bytes = seededBytes(20000, 7)
    const text = makeData({ array: bytes }).base64()
    expect(text).toBe(Buffer.from(bytes).toString('base64'))
    // 20000 bytes leave two over, so one "=" closes the text and no other stands in it
    expect(text.indexOf('=')).toBe(text.length - 1)
    expect([...makeData({ base64: text }).array()]).toEqual([...bytes])
  })

  it.each([
    [{ base16: 'FF' }, 'not base16: "FF"'],
    [{ base16: 'abc' }, 'not base16: "abc"'],
    [{ base16: 'zz' }, 'not base16: "zz"'],
    [{ base32: 'MFRGG===' }, 'not base32: "MFRGG==="'],
    [{ base32: 'mfrgg' }, 'not base32: "mfrgg"'],
    [{ base32: 'MFRGH' }, 'not base32: "MFRGH"'],
    [{ base62: 'a-b' }, 'not base62: "a-b"'],
    [{ base62: '01' }, 'not base62: "01"'],
    [{ base62: 'zzzzzz' }, 'not base62: "zzzzzz"'],
    [{ base64: 'YWJj!' }, 'not base64: "YWJj!"'],
    [{ base64: 'YWJ' }, 'not base64: "YWJ"'],
    [{ base64: 'YWJk' + 'Z=' }, 'not base64: "YWJkZ="'],
    [{ base16: 17 }, 'not base16: 17'],
  ])('refuse a text that does not come back: %j', (record, message) => {
    expect(() => makeData(record)).toThrow(message)
  })

  it('answer random texts with bytes that encode back to them, or with their own failure', () => {
    const random = seeded(99)
    const alphabet = '0123456789abcdefABCDEFzZ=+/-_ \u00e9\ud800'
    for (let round = 0; round < 3000; round += 1) {
      const name = random.pick(['base16', 'base32', 'base62', 'base64'])
      let text = ''
      for (let i = random.below(12); i > 0; i -= 1) text += random.pick([...alphabet])
      let data
      try {
        data = makeData({ [name]: text })
      } catch (error) {
        expect(error.message).toBe(`not ${name}: ${JSON.stringify(text)}`)
        continue
      }
      expect(makeData({ array: data.array() })[name]()).toBe(text)
    }
  })

  it('read base16 ff and base32 MFRGG', () => {
    expect([...makeData({ base16: 'ff' }).array()]).toEqual([255])
    expect(makeData({ base32: 'MFRGG' }).text()).toBe('abc')
  })
})

describe('makeData', () => {
  it('shares an array and a buffer it is given', () => {
    const array = new Uint8Array([1, 2, 3])
    expect(makeData({ array }).array()).toBe(array)
    const buffer = new ArrayBuffer(4)
    new Uint8Array(buffer)[1] = 9
    expect(makeData({ buffer }).get(1)).toBe(9)
  })

  it('takes the first known key in its order', () => {
    expect(makeData({ text: 'x', array: new Uint8Array([1]) }).get(0)).toBe(1)
    expect(makeData({ base64: 'AA==', base16: 'ff' }).get(0)).toBe(255)
  })

  it('normalises text and gives equal bytes for both forms of one text', () => {
    const composed = makeData({ text: '\u00e9' })
    const decomposed = makeData({ text: 'e\u0301' })
    expect(decomposed.base16()).toBe('c3a9')
    expect(decomposed.base16()).toBe(composed.base16())
    expect(decomposed.text()).toBe('\u00e9')
  })

  it('refuses a text with a lone surrogate and a record without a known key', () => {
    expect(() => makeData({ text: 'a\ud800' })).toThrow('not text: "a\\ud800"')
    expect(() => makeData({ text: 5 })).toThrow('not text: 5')
    expect(() => makeData({ bytes: 'ff' })).toThrow(
      'Data takes one of array, buffer, text, base16, base32, base62, base64, or random: {"bytes":"ff"}')
    expect(() => makeData(null)).toThrow('Data takes one of array, buffer, text, base16, base32, base62, base64, or random: null')
    expect(() => makeData({ array: [1, 2] })).toThrow('Data takes one of')
  })

  it('fills random bytes past the size the random source takes at once', () => {
    const data = makeData({ random: 70000 })
    expect(data.size()).toBe(70000)
    // A fill that stopped at 65536 would leave the rest zero.
    expect(data.array().subarray(65536).some((b) => b !== 0)).toBe(true)
    expect(() => makeData({ random: -1 })).toThrow('not a count: -1')
  })
})

describe('Data', () => {
  it('decodes UTF-8 strictly, keeps a byte-order mark and wants NFC', () => {
    expect(makeData({ base16: 'efbbbf61' }).text()).toBe('\ufeffa')
    expect(() => makeData({ base16: 'ff' }).text()).toThrow()
    expect(() => makeData({ base16: '65cc81' }).text()).toThrow('not text in Normalization Form C: 65cc81')
  })

  it('answers bytes by index and refuses others', () => {
    const data = makeData({ base16: '0102' })
    expect(data.get(1)).toBe(2)
    for (const index of [2, -1, 0.5, '0']) expect(() => data.get(index)).toThrow(`no byte ${index} in 2 bytes`)
  })

  it('clips by view and by copy', () => {
    const data = makeData({ array: new Uint8Array([1, 2, 3, 4]) })
    const view = data.clipView(1, 3)
    const copy = data.clipCopy(1, 3)
    data.array()[1] = 9
    expect([...view.array()]).toEqual([9, 3])
    expect([...copy.array()]).toEqual([2, 3])
    expect(data.clipView(0, 0).size()).toBe(0)
    expect(() => data.clipView(2, 1)).toThrow('not a clip of 4 bytes: 2 to 1')
    expect(() => data.clipCopy(0, 5)).toThrow('not a clip of 4 bytes: 0 to 5')
    expect(() => data.clipView(0.5, 1)).toThrow('not a clip of 4 bytes: 0.5 to 1')
  })

  it('remembers the text it was made from', () => {
    expect(makeData({ base64: 'AAE=' }).base64()).toBe('AAE=')
    expect(Object.prototype.toString.call(makeData({ text: '' }))).toBe('[object Data]')
  })
})

describe('Bin', () => {
  it('takes bytes to its capacity, then refuses with the full message', () => {
    const bin = makeBin(2)
    bin.add(1)
    expect([...bin.data().array()]).toEqual([1])
    bin.add(2)
    expect(() => bin.add(3)).toThrow('a Bin of 2 bytes is full')
    expect([...bin.array()]).toEqual([1, 2])
  })

  it('refuses a Data past its capacity with the core\'s message', () => {
    const bin = makeBin(10)
    bin.add(makeData({ array: new Uint8Array(6) }))
    expect(() => bin.add(makeData({ array: new Uint8Array(5) }))).toThrow("a Bin of 10 bytes holding 6 can't take 5 more")
    bin.add(makeData({ array: new Uint8Array([1, 2, 3, 4]) }))
    expect(bin.size()).toBe(10)
    bin.add(makeData({ array: new Uint8Array(0) }))
    expect(bin.data()).toBeInstanceOf(Data)
  })

  it.each([
    [256, 'not a byte: 256'],
    [1.5, 'not a byte: 1.5'],
    [-1, 'not a byte: -1'],
    ['1', 'a Bin takes a byte or a Data: 1'],
    [null, 'a Bin takes a byte or a Data: null'],
  ])('refuses %j', (value, message) => {
    expect(() => makeBin(4).add(value)).toThrow(message)
  })

  it('checks its capacity as a count and may hold nothing', () => {
    expect(makeBin(0).data().size()).toBe(0)
    expect(() => makeBin(1.5)).toThrow('not a count: 1.5')
  })
})
