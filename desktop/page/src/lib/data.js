// Byte values and their texts: `Data`, an unchanging view of bytes whose
// texts are made once on first use, and `Bin`, a byte store of fixed
// capacity. base16 and base32 are written exactly as the core writes them;
// base62 is the page's own. Every decoder takes only the one text that
// encodes its bytes, so a text that does not come back is refused.

import { checkCount } from './text.js'
import { shown, shownJson } from './shown.js'

const base16Alphabet = '0123456789abcdef'
const base32Alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567'
// Symbol 61, the last, stands for four 1-bits; every other for six bits.
const base62Alphabet = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'

// The most bytes handed at once to String.fromCharCode and the random source.
const binaryPiece = 8192
const randomPiece = 65536

const isWhole = (value) => Number.isSafeInteger(value)

export function base16Encode(bytes) {
  let text = ''
  for (const b of bytes) text += base16Alphabet[b >> 4] + base16Alphabet[b & 15]
  return text
}

export function base32Encode(bytes) {
  let text = ''
  let held = 0
  let count = 0
  for (const b of bytes) {
    held = ((held << 8) | b) & 0xffff
    count += 8
    while (count >= 5) {
      count -= 5
      text += base32Alphabet[(held >> count) & 31]
    }
  }
  if (count > 0) text += base32Alphabet[(held << (5 - count)) & 31]
  return text
}

function base62Encode(bytes) {
  const bits = bytes.length * 8
  const bitAt = (i) => (i < bits ? (bytes[i >> 3] >> (7 - (i & 7))) & 1 : 0)
  let text = ''
  let at = 0
  while (at < bits) {
    let value = 0
    for (let i = 0; i < 6; i += 1) value = (value << 1) | bitAt(at + i)
    if (value < 61) {
      text += base62Alphabet[value]
      at += 6
    } else {
      text += base62Alphabet[61]
      at += 4
    }
  }
  return text
}

// The standard base64 of RFC 4648. The binary string is built in pieces (the
// platform's argument lists are bounded) and encoded once: encoding piece by
// piece would put "=" in the middle of a long text.
function base64Encode(bytes) {
  const pieces = []
  for (let at = 0; at < bytes.length; at += binaryPiece) {
    pieces.push(String.fromCharCode.apply(null, bytes.subarray(at, at + binaryPiece)))
  }
  return btoa(pieces.join(''))
}

function base16Decode(text) {
  if (text.length % 2 !== 0) return undefined
  const bytes = new Uint8Array(text.length / 2)
  for (let i = 0; i < bytes.length; i += 1) {
    const high = base16Alphabet.indexOf(text[2 * i])
    const low = base16Alphabet.indexOf(text[2 * i + 1])
    if (high < 0 || low < 0) return undefined
    bytes[i] = high * 16 + low
  }
  return bytes
}

function base32Decode(text) {
  const bytes = new Uint8Array(Math.floor((text.length * 5) / 8))
  let held = 0
  let count = 0
  let size = 0
  for (const ch of text) {
    held = ((held << 5) | Math.max(0, base32Alphabet.indexOf(ch))) & 0xffff
    count += 5
    if (count >= 8) {
      count -= 8
      if (size < bytes.length) bytes[size] = (held >> count) & 255
      size += 1
    }
  }
  return bytes.subarray(0, size)
}

function base62Decode(text) {
  const bin = makeBin(text.length)
  let held = 0
  let count = 0
  for (const ch of text) {
    const symbol = base62Alphabet.indexOf(ch)
    if (symbol < 0) return undefined
    if (symbol === 61) {
      held = ((held << 4) | 15) & 0xffff
      count += 4
    } else {
      held = ((held << 6) | symbol) & 0xffff
      count += 6
    }
    if (count >= 8) {
      count -= 8
      bin.add((held >> count) & 255)
    }
  }
  return bin.array()
}

function base64Decode(text) {
  let binary
  try {
    binary = atob(text)
  } catch {
    return undefined
  }
  const bytes = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i)
  return bytes
}

const codecs = {
  base16: [base16Encode, base16Decode],
  base32: [base32Encode, base32Decode],
  base62: [base62Encode, base62Decode],
  base64: [base64Encode, base64Decode],
}

// Lone surrogates are code points of the category Cs in a u-mode pattern.
const loneSurrogate = /\p{Cs}/u

export class Data {
  #bytes
  #texts

  constructor(bytes, texts = {}) {
    this.#bytes = bytes
    this.#texts = texts
  }

  get [Symbol.toStringTag]() {
    return 'Data'
  }

  size() {
    return this.#bytes.length
  }

  array() {
    return this.#bytes
  }

  #remembered(name, make) {
    if (!Object.hasOwn(this.#texts, name)) this.#texts[name] = make()
    return this.#texts[name]
  }

  // The bytes as UTF-8, decoded strictly; a byte-order mark stays a character.
  text() {
    return this.#remembered('text', () => {
      const text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(this.#bytes)
      if (text.normalize('NFC') !== text) {
        throw new Error(`not text in Normalization Form C: ${this.base16()}`)
      }
      return text
    })
  }

  base16() {
    return this.#remembered('base16', () => base16Encode(this.#bytes))
  }

  base32() {
    return this.#remembered('base32', () => base32Encode(this.#bytes))
  }

  base62() {
    return this.#remembered('base62', () => base62Encode(this.#bytes))
  }

  base64() {
    return this.#remembered('base64', () => base64Encode(this.#bytes))
  }

  get(index) {
    if (!isWhole(index) || index < 0 || index >= this.#bytes.length) {
      throw new Error(`no byte ${shown(index)} in ${this.#bytes.length} bytes`)
    }
    return this.#bytes[index]
  }

  #checkClip(start, end) {
    if (!isWhole(start) || !isWhole(end) || start < 0 || start > end || end > this.#bytes.length) {
      throw new Error(`not a clip of ${this.#bytes.length} bytes: ${shown(start)} to ${shown(end)}`)
    }
  }

  // The bytes start to end, sharing this Data's array.
  clipView(start, end) {
    this.#checkClip(start, end)
    return new Data(this.#bytes.subarray(start, end))
  }

  clipCopy(start, end) {
    this.#checkClip(start, end)
    return new Data(this.#bytes.slice(start, end))
  }
}

const dataKeys = ['array', 'buffer', 'text', 'base16', 'base32', 'base62', 'base64', 'random']

function refuseRecord(record) {
  return new Error(`Data takes one of array, buffer, text, base16, base32, base62, base64, or random: ${shownJson(record)}`)
}

function fromText(text) {
  if (typeof text !== 'string' || loneSurrogate.test(text)) throw new Error(`not text: ${shownJson(text)}`)
  const normal = text.normalize('NFC')
  return new Data(new TextEncoder().encode(normal), { text: normal })
}

function fromEncoding(name, text) {
  const [encode, decode] = codecs[name]
  const bytes = typeof text === 'string' ? decode(text) : undefined
  if (bytes === undefined || encode(bytes) !== text) throw new Error(`not ${name}: ${shownJson(text)}`)
  return new Data(bytes, { [name]: text })
}

function fromRandom(count) {
  checkCount(count)
  const bytes = new Uint8Array(count)
  for (let at = 0; at < count; at += randomPiece) {
    crypto.getRandomValues(bytes.subarray(at, at + randomPiece))
  }
  return new Data(bytes)
}

// A Data from the first known key of the record, in the order of `dataKeys`.
export function makeData(record) {
  const key = record !== null && typeof record === 'object'
    ? dataKeys.find((k) => record[k] !== undefined)
    : undefined
  switch (key) {
    case 'array':
      if (!(record.array instanceof Uint8Array)) throw refuseRecord(record)
      return new Data(record.array)
    case 'buffer':
      if (!(record.buffer instanceof ArrayBuffer)) throw refuseRecord(record)
      return new Data(new Uint8Array(record.buffer))
    case 'text':
      return fromText(record.text)
    case 'random':
      return fromRandom(record.random)
    case undefined:
      throw refuseRecord(record)
    default:
      return fromEncoding(key, record[key])
  }
}

export class Bin {
  #store
  #size = 0

  constructor(capacity) {
    checkCount(capacity)
    this.#store = new Uint8Array(capacity)
  }

  get [Symbol.toStringTag]() {
    return 'Bin'
  }

  capacity() {
    return this.#store.length
  }

  size() {
    return this.#size
  }

  add(value) {
    if (value instanceof Data) {
      if (this.#size + value.size() > this.#store.length) {
        throw new Error(`a Bin of ${this.#store.length} bytes holding ${this.#size} can't take ${value.size()} more`)
      }
      this.#store.set(value.array(), this.#size)
      this.#size += value.size()
    } else if (typeof value === 'number') {
      if (!Number.isInteger(value) || value < 0 || value > 255) throw new Error(`not a byte: ${shown(value)}`)
      if (this.#size === this.#store.length) throw new Error(`a Bin of ${this.#store.length} bytes is full`)
      this.#store[this.#size] = value
      this.#size += 1
    } else {
      throw new Error(`a Bin takes a byte or a Data: ${shown(value)}`)
    }
  }

  // The bytes added so far, sharing the store.
  array() {
    return this.#store.subarray(0, this.#size)
  }

  data() {
    return new Data(this.array())
  }
}

export function makeBin(capacity) {
  return new Bin(capacity)
}
