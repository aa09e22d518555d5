import { afterEach, describe, expect, it } from 'vitest'
import { dateText, dimensionText, isTick, sizeText, spanClock, spanText, tickCompact, tickFormat } from './text.js'
import { seeded } from './testdata/seeded.js'
import { twinCases } from './testdata/twins.js'

const twins = twinCases('tick_size_cases.json')
// The page's numbers are exact only up to 2^53 - 1; larger twin cases are the core's alone.
const exact = (text) => BigInt(text) <= BigInt(Number.MAX_SAFE_INTEGER)

describe('the twins of the core', () => {
  it('write compact ticks as the core does', () => {
    for (const { tick, text } of twins.tick_compact) expect(tickCompact(Number(tick)), tick).toBe(text)
  })

  it('fill templates as the core does', () => {
    for (const { tick, pattern, text } of twins.tick_format) expect(tickFormat(Number(tick), pattern), pattern).toBe(text)
  })

  it('write sizes as the core does', () => {
    const cases = twins.size_text.filter(({ bytes }) => exact(bytes))
    expect(cases.length).toBeGreaterThan(8)
    for (const { bytes, text } of cases) expect(sizeText(Number(bytes)), bytes).toBe(text)
  })

  it('end ticks where the core does', () => {
    for (const { value, is } of twins.is_tick) expect(isTick(Number(value)), value).toBe(is)
  })
})

describe('sizeText', () => {
  it('reaches 8191 TB at the largest exact whole number, as the core does', () => {
    expect(sizeText(Number.MAX_SAFE_INTEGER)).toBe('8191 TB')
  })

  it.each([-1, 1.5, Number.NaN, Infinity, 2 ** 53, '10', null])('refuses %s as a count', (value) => {
    expect(() => sizeText(value)).toThrow(`not a count: ${String(value)}`)
  })
})

describe('ticks', () => {
  it('are whole, exact numbers of the years 1970 to 9999', () => {
    expect([0, 253402300799999].map(isTick)).toEqual([true, true])
    expect([253402300800000, -1, 0.5, Number.NaN, '0', null].map(isTick)).toEqual([false, false, false, false, false, false])
  })

  it('round a fractional time down when filling a template, but not in compact form', () => {
    expect(tickFormat(1709647629123.9, 'hh24:mm:ss.ttt')).toBe(tickFormat(1709647629123, 'hh24:mm:ss.ttt'))
    expect(() => tickCompact(1709647629123.9)).toThrow('not a tick: 1709647629123.9')
  })

  it.each([
    [() => tickCompact(253402300800000), 'not a tick: 253402300800000'],
    [() => tickFormat(-0.5, 'YYYY'), 'not a tick: -0.5'],
    [() => tickFormat('1', 'YYYY'), 'not a tick: 1'],
    [() => tickFormat(0, 5), 'expected template text: 5'],
  ])('refuse what is out of range: %#', (call, message) => {
    expect(call).toThrow(message)
  })

  it('give the first millisecond of the last year and the last millisecond of all', () => {
    expect(tickFormat(253402300799999, 'Dddd D Mmmm YYYY hh12:mm:ss.ttt AA')).toBe('Friday 31 December 9999 11:59:59.999 PM')
  })
})

describe('spanText', () => {
  it.each([
    [3723000, '#h #m #s', '1h 2m 3s'],
    [63000, '#h #m #s', '1m 3s'],
    [0, '#h #m #s', '0s'],
    [-63000, '#h #m #s', '-1m 3s'],
    [90061000, '# days # hours # minutes', '1 day 1 hour 1 minute'],
    [1500, '#.# seconds', '1.5 seconds'],
    [1000, '#.## seconds', '1.00 seconds'],
    [40000000000, '#y #m #d', '1y 3m 6d'],
    // m is a month before weeks, days or hours, and after years
    [2629800000 + 86400000, '#m #d', '1m 1d'],
    [120000, '#m #s', '2m 0s'],
    // fields of capitals and capitalised words, singular at exactly 1
    [7200000, '#H', '2H'],
    [3600000, '# Hours', '1 Hour'],
    [1000, '# SECS', '1 SEC'],
    // the text before the first field stays; what follows a zero field goes with it
    [5000, 'took #h, #s in all', 'took 5s in all'],
    [-5000, 'took #s', 'took -5s'],
    [-400, '#s', '0s'],
    [1234, '#.### sec', '1.234 sec'],
    [2500.9, '#.# s', '2.5 s'],
    // letters after the unit word stay in the text
    [2 * 86400000, '#dys', '2dys'],
    [86400000, '# day', '1 day'],
  ])('%s in %j is %j', (span, template, text) => {
    expect(spanText(span, template)).toBe(text)
  })

  it.each(['no fields here', '#x and #', '#.#h', ''])('leaves %j without a field unchanged', (template) => {
    expect(spanText(1000, template)).toBe(template)
  })

  it('answers any template of fields and words without failing', () => {
    const random = seeded(3)
    const pieces = ['#', '.', '##', ' ', 'h', 'm', 'M', 's', 'S', 'mo', 'days', 'y', 'w', 'x', ',', 'é', '\ud800']
    for (let round = 0; round < 2000; round += 1) {
      let template = ''
      for (let i = random.below(10); i > 0; i -= 1) template += random.pick(pieces)
      const span = (random.below(2) ? -1 : 1) * random.below(2 ** 40)
      expect(typeof spanText(span, template)).toBe('string')
    }
  })

  it('refuses what is not a span or not a template', () => {
    expect(() => spanText(Number.NaN, '#s')).toThrow('not a span of milliseconds: NaN')
    expect(() => spanText(2 ** 60, '#s')).toThrow(`not a span of milliseconds: ${2 ** 60}`)
    expect(() => spanText('5', '#s')).toThrow('not a span of milliseconds: 5')
    expect(() => spanText(5, null)).toThrow('expected template text: null')
  })
})

describe('spanClock', () => {
  it.each([
    [83456, '1\'23"456'],
    [3600000, '60\'00"000'],
    [0, '0\'00"000'],
    [-61001, '-1\'01"001'],
    [999.9, '0\'00"999'],
  ])('%s is %s', (span, text) => {
    expect(spanClock(span)).toBe(text)
  })
})

describe('dateText', () => {
  const zone = process.env.TZ
  afterEach(() => {
    process.env.TZ = zone
  })

  it.each([
    ['UTC', Date.UTC(2024, 2, 5, 14, 7), '2024 Mar 5'],
    ['America/New_York', Date.UTC(2024, 2, 5, 2, 0), '2024 Mar 4'],
    ['Asia/Tokyo', Date.UTC(2024, 2, 5, 20, 0), '2024 Mar 6'],
  ])('writes the local date in %s', (tz, milliseconds, text) => {
    process.env.TZ = tz
    expect(dateText(milliseconds)).toBe(text)
  })

  it('is empty for 0 and past the year 9999', () => {
    process.env.TZ = 'UTC'
    expect(dateText(0)).toBe('')
    expect(dateText(253402300800000)).toBe('')
    expect(dateText(Infinity)).toBe('')
  })

  it.each([-1, Number.NaN, '5', undefined])('refuses %s', (value) => {
    expect(() => dateText(value)).toThrow(`expected milliseconds since 1970: ${String(value)}`)
  })
})

it('writes a dimension with the multiplication sign', () => {
  expect(dimensionText({ x: 800, y: 600 })).toBe('800 \u00d7 600')
})
