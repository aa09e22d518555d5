import { readFileSync } from 'node:fs'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { seeded } from './testdata/seeded.js'

// A disk of text files and the core's held texts, behind the bridge.
const core = vi.hoisted(() => ({
  files: new Map(),
  readFailure: undefined,
  writeFailure: undefined,
  statFailure: undefined,
  holdFailure: undefined,
  writes: [],
  holds: [],
}))

vi.mock('../bridge.js', () => ({
  homeFolder: async () => '/home/ada',
  windowLabel: () => 'window-1',
  invoke: async (name, args) => {
    if (name === 'disk_read') {
      if (core.readFailure) throw core.readFailure
      if (!core.files.has(args.path)) throw 'No such file or directory (os error 2)'
      return core.files.get(args.path).buffer
    }
    if (name === 'disk_stat') {
      if (core.statFailure) throw core.statFailure
      if (!core.files.has(args.path)) throw 'No such file or directory (os error 2)'
      return { is_file: true, is_dir: false, is_symlink: false, size: core.files.get(args.path).length }
    }
    if (name === 'disk_write') {
      const failure = typeof core.writeFailure === 'function' ? core.writeFailure(args.path) : core.writeFailure
      if (failure) throw failure
      core.writes.push(args.path)
      core.files.set(args.path, Uint8Array.from(args.data))
      return null
    }
    if (name === 'desktop_exit_hold') {
      if (core.holdFailure) throw core.holdFailure
      core.holds.push(args)
      return null
    }
    throw new Error(`no command ${name}`)
  },
}))

const logged = vi.hoisted(() => [])
vi.mock('./log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logFailure: (context, failure) => logged.push(`${context}: ${failure}`),
}))

const settingsPath = '/home/ada/vamu.toml'
const factoryText = readFileSync(new URL('./testdata/factory_settings.toml', import.meta.url), 'utf8')
const fileText = () => new TextDecoder().decode(core.files.get(settingsPath))
const putFile = (text) => core.files.set(settingsPath, new TextEncoder().encode(text))

let settings
beforeEach(async () => {
  Object.assign(core, {
    readFailure: undefined, writeFailure: undefined, statFailure: undefined, holdFailure: undefined, writes: [], holds: [],
  })
  core.files.clear()
  logged.length = 0
  vi.resetModules()
  settings = await import('./settings.js')
})

// Lets the hand-down's answer arrive.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('the file text', () => {
  it('is the factory text byte for byte', () => {
    expect(settings.settingsText(settings.settingsStore)).toBe(factoryText)
    expect(settings.settingRows).toHaveLength(31)
    expect(new Set(settings.settingRows.map((row) => row.section)).size).toBe(14)
  })

  it('pads a section to its longest current value and leaves lists unpadded', () => {
    const { settingsParse, settingsText } = settings
    const { settings: values } = settingsParse('[gamma]\nkey = 1.234567\n[associations]\nyes = [".png", ".jpg"]\n')
    const lines = settingsText(values).split('\n')
    expect(lines).toContain('key   = 1.234567 # factory 1.22')
    expect(lines).toContain('floor = 0.2      # factory 0.2')
    expect(lines).toContain('yes = [".png", ".jpg"] # factory []')
    expect(lines).toContain('no  = [] # factory []')
  })

  it.each([
    [5, '5'],
    [10.0, '10'],
    [0.2, '0.2'],
    [-0.25, '-0.25'],
    [0.000001, '0.000001'],
    [1e21, '1e+21'],
    [1e-7, '1e-7'],
    [1.5e300, '1.5e+300'],
    [-0, '0'],
    [Number.NaN, 'nan'],
    [-Infinity, '-inf'],
    [true, 'true'],
    ['say "hi"\\', '"say \\"hi\\"\\\\"'],
    ['a\nb\tc\u0001\u007f', '"a\\nb\\tc\\u0001\\u007f"'],
    [['x', 'y'], '["x", "y"]'],
    [[], '[]'],
  ])('writes %j as %s', (value, text) => {
    expect(settings.valueText(value)).toBe(text)
  })

  it('writes texts with quotes, backslashes and control characters so that they read back the same', () => {
    const odd = 'C:\\Pictures\\"best"\nline two\ttab \u0000 \u001f \u007f \u0085 done'
    expect(settings.settingsSet('view', 'table', odd)).toBe(true)
    const { settings: back, problems } = settings.settingsParse(settings.settingsText(settings.settingsStore))
    expect(problems).toEqual([])
    expect(back.view.table).toBe(odd)
  })
})

describe('reading a text', () => {
  it.each([
    ['[sheet]\nbuckets = 0', 'sheet.buckets cannot be 0, so it was ignored'],
    ['[sheet]\nbuckets = "ten"', 'sheet.buckets has to be number, so "ten" was ignored'],
    ['[sheet]\nbuckets = 2.5', 'sheet.buckets cannot be 2.5, so it was ignored'],
    ['[thumbnail]\nsmall = 1e300', 'thumbnail.small cannot be 1e+300, so it was ignored'],
    ['[thumbnail]\nsmall = 4294967296', 'thumbnail.small cannot be 4294967296, so it was ignored'],
    ['[zoom]\ndrag = inf', 'zoom.drag cannot be inf, so it was ignored'],
    ['[zoom]\ndrag = -1', 'zoom.drag cannot be -1, so it was ignored'],
    ['[pan]\nstep = nan', 'pan.step cannot be nan, so it was ignored'],
    ['[pan]\nstep = 0', 'pan.step cannot be 0, so it was ignored'],
    ['[sheet]\nwidth = -inf', 'sheet.width cannot be -inf, so it was ignored'],
    ['[thumbnail]\nfit = "squarefit"', 'thumbnail.fit cannot be "squarefit", so it was ignored'],
    ['[thumbnail]\nbeam = "Huge"', 'thumbnail.beam cannot be "Huge", so it was ignored'],
    ['[font]\nfaces = "retro"', 'font.faces cannot be "retro", so it was ignored'],
    ['[appearance]\nmode = "dim"', 'appearance.mode cannot be "dim", so it was ignored'],
    ['[hud]\nhelp = "yes"', 'hud.help has to be boolean, so "yes" was ignored'],
    ['[view]\ntable = 1979-05-27', 'view.table has to be string, so 1979-05-27 was ignored'],
    ['[view]\ntable = ["Diamond"]', 'view.table has to be string, so ["Diamond"] was ignored'],
    ['[sheet.width]\nx = 1', 'sheet.width has to be number, so { x = 1 } was ignored'],
    ['[associations]\nyes = ".png"', 'associations.yes has to be a list, so ".png" was ignored'],
    ['[associations]\nno = [".png", 3]', 'associations.no cannot be [".png", 3], so it was ignored'],
    ['[associations]\nask = [{ a = 1 }]', 'associations.ask cannot be [{ a = 1 }], so it was ignored'],
    ['[view]\nsize = 3', 'view.size is not a Vamu setting'],
    ['speed = 2', 'speed is not a Vamu setting'],
    ['[extra]\nk = 1', 'extra.k is not a Vamu setting'],
    ['sheet = 5', 'sheet is not a Vamu setting'],
    ['[[sheet]]\nbuckets = 3', 'sheet is not a Vamu setting'],
  ])('reports %j as %j and keeps the factory value', (text, problem) => {
    const { settings: values, problems } = settings.settingsParse(text)
    expect(problems).toEqual([problem])
    expect(settings.settingsText(values)).toBe(factoryText)
  })

  it('takes good values and reads 10.0 as 10', () => {
    const { settings: values, problems } = settings.settingsParse(
      '[sheet]\nbuckets = 10.0\nwidth = 1280.5\n[thumbnail]\nsmall = 4294967295\n[font]\nfaces = "bundled"\n[extra]\n')
    expect(problems).toEqual([])
    expect(values.sheet.buckets).toBe(10)
    expect(values.sheet.width).toBe(1280.5)
    expect(values.thumbnail.small).toBe(4294967295)
    expect(values.font.faces).toBe('bundled')
    expect(settings.settingsText(values)).toContain('buckets   = 10     # factory 10\n')
  })

  it('answers factory values and one problem for a text that is not TOML', () => {
    const { settings: values, problems } = settings.settingsParse('[sheet\nbuckets = 3')
    expect(problems).toHaveLength(1)
    expect(problems[0]).toMatch(/^could not read the file, .*\(line 1, column \d+\)$/)
    expect(values.sheet.buckets).toBe(10)
  })

  it('lists the problems of the rows in table order, then the unknown entries in the file\'s order', () => {
    const { problems } = settings.settingsParse('zeta = 1\n[log]\nrecord = 1\n[sheet]\nbuckets = 0\nodd = 2\n')
    expect(problems).toEqual([
      'sheet.buckets cannot be 0, so it was ignored',
      'log.record has to be boolean, so 1 was ignored',
      'zeta is not a Vamu setting',
      'sheet.odd is not a Vamu setting',
    ])
  })

  it('does not mistake names of the language\'s own for settings', () => {
    const { problems } = settings.settingsParse('[sheet]\nconstructor = 1\n__proto__ = 2\n[toString]\n')
    expect(problems).toEqual(['sheet.constructor is not a Vamu setting', 'sheet.__proto__ is not a Vamu setting'])
  })
})

describe('damaged files', () => {
  // Cuts, repeats and stray characters in the factory text: every answer is a
  // whole set of values whose normal text reads back without a problem.
  it('always answer values whose normal text reads back the same', () => {
    const random = seeded(7)
    const strays = ['"', "'", '[', ']', '=', '\n', '#', '\\', '{', '0', '-', 'x', '\u0000', '\ufeff', '1e999', '[[a]]']
    for (let round = 0; round < 300; round += 1) {
      let text = factoryText
      for (let edits = 1 + random.below(4); edits > 0; edits -= 1) {
        const at = random.below(text.length)
        const choice = random.below(3)
        if (choice === 0) text = text.slice(0, at) + text.slice(at + 1 + random.below(40))
        else if (choice === 1) text = text.slice(0, at) + random.pick(strays) + text.slice(at)
        else text = text.slice(0, at) + text.slice(at, at + random.below(60)) + text.slice(at)
      }
      const { settings: values, problems } = settings.settingsParse(text)
      expect(Array.isArray(problems)).toBe(true)
      const normal = settings.settingsText(values)
      const again = settings.settingsParse(normal)
      expect(again.problems).toEqual([])
      expect(settings.settingsText(again.settings)).toBe(normal)
    }
  })
})

describe('loading at the start of a window', () => {
  it('starts a new file with the factory text when there is none, handing nothing down', async () => {
    const messages = await settings.settingsLoad()
    expect(messages).toEqual([
      `settings: starting a new file at ${settingsPath}, because reading one said: No such file or directory (os error 2)`,
    ])
    expect(fileText()).toBe(factoryText)
    await settle()
    expect(core.holds).toEqual([])
  })

  it('leaves a file in its normal form alone', async () => {
    putFile(factoryText)
    expect(await settings.settingsLoad()).toEqual([])
    await settle()
    expect(core.writes).toEqual([])
    expect(core.holds).toEqual([])
  })

  it('rewrites a file edited by hand, keeping its values and dropping the notes', async () => {
    putFile('# my note\n\n[sheet]\nbuckets=3\n\n[log]\nrecord = true # keep a log\n')
    expect(await settings.settingsLoad()).toEqual([])
    expect(settings.settingsStore.sheet.buckets).toBe(3)
    expect(settings.settingsStore.log.record).toBe(true)
    expect(fileText()).not.toContain('my note')
    expect(settings.settingsParse(fileText()).settings).toEqual(settings.settingsParse('[sheet]\nbuckets=3\n[log]\nrecord=true').settings)
  })

  it('rewrites a wrong value with its factory value and says so', async () => {
    putFile(factoryText.replace('buckets   = 10 ', 'buckets   = 0  '))
    expect(await settings.settingsLoad()).toEqual(['settings: sheet.buckets cannot be 0, so it was ignored'])
    expect(fileText()).toBe(factoryText)
  })

  it('reads past a byte-order mark and bytes that are not UTF-8', async () => {
    core.files.set(settingsPath, Uint8Array.from([0xef, 0xbb, 0xbf, ...new TextEncoder().encode('[view]\ntable = "Comic"\n')]))
    await settings.settingsLoad()
    expect(settings.settingsStore.view.table).toBe('Comic')
    core.files.set(settingsPath, Uint8Array.from([...new TextEncoder().encode('[view]\ntable = "a'), 0xff, 0x22, 0x0a]))
    vi.resetModules()
    settings = await import('./settings.js')
    await settings.settingsLoad()
    expect(settings.settingsStore.view.table).toBe('a\ufffd')
  })

  // Each of these is a file that may well exist; only a read that ends in
  // "(os error 2)" means there is none, so none of them is overwritten.
  it.each([
    'Permission denied (os error 13)',
    'Not a directory (os error 20)',
    'Is a directory (os error 21)',
    'Too many open files (os error 24)',
    'Input/output error (os error 5)',
  ])('leaves alone a file it could not read: %s', async (failure) => {
    putFile('[sheet]\nbuckets = 3\n')
    core.readFailure = failure
    expect(await settings.settingsLoad()).toEqual([
      `settings: leaving alone ${settingsPath}, because reading one said: ${failure}`,
    ])
    expect(settings.settingsStore.sheet.buckets).toBe(10)
    expect(settings.settingsSet('sheet', 'buckets', 4)).toBe(true)
    expect(settings.settingsStore.sheet.buckets).toBe(4)
    settings.settingsHandDown()
    await settle()
    expect(core.writes).toEqual([])
    expect(core.holds).toEqual([])
    expect(fileText()).toBe('[sheet]\nbuckets = 3\n')
  })

  it('hands the normal text down when the rewrite fails', async () => {
    core.writeFailure = new Error('Read-only file system (os error 30)')
    const messages = await settings.settingsLoad()
    expect(messages[1]).toMatch(new RegExp(`^settings: writing ${settingsPath}: Error: Read-only file system \\(os error 30\\)\\n`))
    await settle()
    expect(core.holds).toEqual([{ path: settingsPath, text: factoryText }])
  })

  it('reports a rewrite failure without a stack by its text', async () => {
    core.writeFailure = 'No space left on device (os error 28)'
    const messages = await settings.settingsLoad()
    expect(messages[1]).toBe(`settings: writing ${settingsPath}: No space left on device (os error 28)`)
  })
})

// Every window is a process that writes its own text at exit; each hand-down
// carries the text the window started from, so that the core puts only this
// window's changes into the file as it stands then.
describe('what the window started from', () => {
  it.each([
    ['a file in its normal form', () => putFile(factoryText)],
    ['a file edited by hand, rewritten at the start', () => putFile('[sheet]\nbuckets=10\n')],
    ['no file, started at the start', () => {}],
  ])('goes down with every change after %s', async (_, arrange) => {
    arrange()
    await settings.settingsLoad()
    settings.settingsSet('hud', 'help', false)
    await settle()
    expect(core.holds).toHaveLength(1)
    expect(core.holds[0].base).toBe(factoryText)
    expect(core.holds[0].text).toContain('help        = false # factory true\n')
  })

  it('is left out when the rewrite at the start failed, so that the text is written whole', async () => {
    putFile('[sheet]\nbuckets=10\n')
    core.writeFailure = 'Permission denied (os error 13)'
    await settings.settingsLoad()
    settings.settingsSet('hud', 'help', false)
    await settle()
    expect(core.holds.map((hold) => Object.keys(hold))).toEqual([['path', 'text'], ['path', 'text']])
  })

  it('holds what the start corrects, which is written with the rewrite and never handed down', async () => {
    putFile(factoryText)
    const messages = await settings.settingsLoad({
      settle: (store) => {
        store.associations.ask = ['.jpg', '.png']
        return ['settings: associations, put right']
      },
    })
    expect(messages).toEqual(['settings: associations, put right'])
    expect(fileText()).toContain('ask = [".jpg", ".png"] # factory []\n')
    await settle()
    expect(core.holds).toEqual([])
    settings.settingsSet('hud', 'help', false)
    await settle()
    expect(core.holds[0].base).toBe(fileText())
  })
})

// The window says so where the settings are shown, and the log says it too.
describe('a settings file that cannot be used', () => {
  it.each([
    ['a folder in its place', () => { core.readFailure = 'Is a directory (os error 21)' },
      `settings: leaving alone ${settingsPath}, because reading one said: Is a directory (os error 21)`],
    ['a link to a folder that is not there', () => { core.writeFailure = 'No such file or directory (os error 2)' },
      `settings: writing ${settingsPath}: No such file or directory (os error 2)`],
    ['a home that takes no new file', () => { core.writeFailure = 'Permission denied (os error 13)' },
      `settings: writing ${settingsPath}: Permission denied (os error 13)`],
  ])('is named once: %s', async (_, arrange, line) => {
    arrange()
    const messages = await settings.settingsLoad()
    expect(messages).toContain(line)
    expect([...settings.settingsTroubles]).toEqual([line])
    settings.settingsSet('hud', 'help', false)
    settings.settingsSet('sheet', 'buckets', 4)
    expect([...settings.settingsTroubles]).toEqual([line])
  })

  it('is not named for a file that loads', async () => {
    await settings.settingsLoad()
    expect([...settings.settingsTroubles]).toEqual([])
    putFile(factoryText)
    await settings.settingsLoad()
    expect([...settings.settingsTroubles]).toEqual([])
  })
})

describe('a file that is not TOML', () => {
  // A typo in a hand edit, with a byte-order mark and a byte that is not
  // UTF-8, which a decoded text would not give back.
  const damaged = Uint8Array.from([0xef, 0xbb, 0xbf, ...new TextEncoder().encode('[bucket\nimages = 150\n# caf'), 0xe9, 0x0a])
  const stamped = `${settingsPath}.damaged-2024-03-05T14-07-09-123Z`

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(Date.UTC(2024, 2, 5, 14, 7, 9, 123))
    core.files.set(settingsPath, damaged)
  })
  afterEach(() => vi.useRealTimers())

  it.each([
    ['no earlier copy', [], stamped],
    ['two earlier copies at that time', [stamped, `${stamped}-2`], `${stamped}-3`],
  ])('is copied byte for byte before the rewrite, beside %s', async (_, earlier, copy) => {
    for (const name of earlier) core.files.set(name, new TextEncoder().encode(name))
    const messages = await settings.settingsLoad()
    expect(messages).toHaveLength(1)
    expect(messages[0]).toMatch(/^settings: could not read the file, .*\(line 1, column \d+\), so what it held was kept in /)
    expect(messages[0].endsWith(` kept in ${copy} and the factory values written in its place`)).toBe(true)
    expect(core.writes).toEqual([copy, settingsPath])
    expect([...core.files.get(copy)]).toEqual([...damaged])
    for (const name of earlier) expect(new TextDecoder().decode(core.files.get(name))).toBe(name)
    expect(fileText()).toBe(factoryText)
    expect(settings.settingsStore.bucket.images).toBe(200)
    // The user's values now stand only in the copy: the window names it,
    // without the note of a file it cannot use.
    const { windowNotices } = await import('./notices.js')
    expect([...windowNotices]).toEqual([messages[0]])
    expect([...settings.settingsTroubles]).toEqual([])
  })

  // Without a copy nothing may be lost: the run goes on with factory values
  // and the file is never written, as when it cannot be read.
  it.each([
    ['the name cannot be looked at', () => { core.statFailure = 'Permission denied (os error 13)' }, 'Permission denied (os error 13)'],
    ['the copy cannot be written', () => {
      core.writeFailure = (path) => (path === settingsPath ? undefined : 'No space left on device (os error 28)')
    }, 'No space left on device (os error 28)'],
  ])('is left alone when %s', async (_, fail, failure) => {
    fail()
    const messages = await settings.settingsLoad()
    expect(messages).toHaveLength(2)
    expect(messages[0]).toMatch(/^settings: could not read the file, .*\(line 1, column \d+\)$/)
    expect(messages[1]).toBe(`settings: leaving alone ${settingsPath}, because keeping a copy at ${stamped} said: ${failure}`)
    expect(settings.settingsSet('bucket', 'images', 150)).toBe(true)
    settings.settingsHandDown()
    await settle()
    expect(core.writes).toEqual([])
    expect(core.holds).toEqual([])
    expect([...core.files.get(settingsPath)]).toEqual([...damaged])
    const { windowNotices } = await import('./notices.js')
    expect([...windowNotices]).toEqual([])
    expect([...settings.settingsTroubles]).toEqual([messages[1]])
  })
})

describe('changing a setting', () => {
  it('hands every change down once, and nothing before the file was loaded', async () => {
    expect(settings.settingsSet('sheet', 'buckets', 7)).toBe(true)
    await settle()
    expect(core.holds).toEqual([])

    putFile(factoryText)
    await settings.settingsLoad()
    expect(settings.settingsStore.sheet.buckets).toBe(10)
    expect(settings.settingsSet('sheet', 'buckets', 7)).toBe(true)
    expect(settings.settingsSet('sheet', 'buckets', 7)).toBe(true)
    settings.settingsStore.hud.help = false
    settings.settingsHandDown()
    await settle()
    expect(core.holds).toHaveLength(2)
    expect(core.holds[0].text).toContain('buckets   = 7     # factory 10\n')
    expect(core.holds[1].text).toContain('help        = false # factory true\n')
    expect(core.writes).toEqual([])
  })

  it.each([
    ['sheet', 'buckets', '7'],
    ['sheet', 'buckets', 0],
    ['sheet', 'buckets', Infinity],
    ['zoom', 'drag', Number.NaN],
    ['associations', 'yes', ['.png', 5]],
    ['associations', 'yes', '.png'],
    ['thumbnail', 'fit', 'WideFit'],
    ['hud', 'help', 1],
  ])('refuses %s.%s = %j and keeps the old value', async (section, key, value) => {
    const before = JSON.stringify(settings.settingsStore)
    expect(settings.settingsSet(section, key, value)).toBe(false)
    expect(JSON.stringify(settings.settingsStore)).toBe(before)
  })

  it('throws for a setting that does not exist', () => {
    expect(() => settings.settingsSet('sheet', 'colour', 1)).toThrow('no setting named sheet.colour')
  })

  it('copies a list it takes, so the caller cannot change the store behind its back', () => {
    const list = ['.png']
    settings.settingsSet('associations', 'yes', list)
    list.push('.jpg')
    expect([...settings.settingsStore.associations.yes]).toEqual(['.png'])
  })

  it('logs a hand-down the core refused', async () => {
    putFile(factoryText)
    await settings.settingsLoad()
    core.holdFailure = 'the command panicked: task 3 panicked with message "boom"'
    settings.settingsSet('sheet', 'buckets', 3)
    await settle()
    expect(logged).toEqual(['settings: handing the file down to the core failed: the command panicked: task 3 panicked with message "boom"'])
  })

  it('measures the beam by the setting it names', () => {
    expect(settings.beamLength()).toBe(120)
    settings.settingsSet('thumbnail', 'beam', 'Xl')
    expect(settings.beamLength()).toBe(480)
  })
})
