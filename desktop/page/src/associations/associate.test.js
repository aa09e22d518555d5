import { beforeEach, describe, expect, it, vi } from 'vitest'

// The current user's registry as the core keeps it: keys and value names
// matched without regard to case; a write or a delete answers true only when
// it changed something.
const core = vi.hoisted(() => {
  const core = {
    keys: new Map(),
    opens: new Map(),
    files: new Set(),
    executable: 'C:\\Program Files\\Vamu\\vamu.exe',
    failing: undefined, // a command name whose next call fails
    calls: [],
    launch: new Map(),
  }
  core.value = (key, name) => core.keys.get(key.toLowerCase())?.get(name.toLowerCase())
  core.put = (key, name, value) => {
    if (!core.keys.has(key.toLowerCase())) core.keys.set(key.toLowerCase(), new Map())
    core.keys.get(key.toLowerCase()).set(name.toLowerCase(), value)
  }
  return core
})

vi.mock('../bridge.js', () => ({
  homeFolder: async () => '/home/ada',
  invoke: async (name, args = {}) => {
    core.calls.push([name, args])
    if (core.failing === name) {
      core.failing = undefined
      throw `registry: could not write ${args.key}, windows error 5`
    }
    switch (name) {
      case 'paths_executable':
        return core.executable
      case 'disk_stat':
        if (core.files.has(args.path)) return { is_file: true }
        throw 'No such file or directory (os error 2)'
      case 'registry_get':
        return core.value(args.key, args.name) ?? ''
      case 'registry_set':
        if (core.value(args.key, args.name) === args.value) return false
        core.put(args.key, args.name, args.value)
        return true
      case 'registry_delete':
        return core.keys.get(args.key.toLowerCase())?.delete(args.name.toLowerCase()) ?? false
      case 'registry_opens':
        return core.opens.get(args.extension) ?? { name: '', executable: '' }
      case 'registry_notify':
      case 'process_open':
      case 'launch_set':
        return null
      case 'launch_opens':
        return core.launch.get(args.extension) ?? []
      default:
        throw new Error(`no command ${name}`)
    }
  },
}))

const logged = vi.hoisted(() => [])
vi.mock('../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logLine: (text) => logged.push(text),
}))

const installKey = 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vamu'
const installedAt = (folder) => core.put(installKey, 'InstallLocation', folder)

// A window's fresh page: the module's state and the settings start anew, the
// registry stays.
let associate, settings
async function freshPage(lists = {}) {
  vi.resetModules()
  settings = await import('../lib/settings.js')
  associate = await import('./associate.js')
  Object.assign(settings.settingsStore.associations, { yes: [], no: [], ask: [], ...lists })
  core.calls = []
  logged.length = 0
}

const commandsCalled = () => core.calls.map(([name]) => name)
const countOf = (name) => commandsCalled().filter((each) => each === name).length

beforeEach(() => {
  core.keys.clear()
  core.opens.clear()
  core.files = new Set(['C:/Program Files/Vamu/document-image.ico', 'C:/Program Files/Vamu/document-audio.ico'])
  core.executable = 'C:\\Program Files\\Vamu\\vamu.exe'
  core.failing = undefined
  installedAt('C:\\Program Files\\Vamu')
})

describe('associationsStart on windows', () => {
  it('registers every opened type at the first start, and writes nothing at the second', async () => {
    await freshPage()
    const report = await associate.associationsStart('windows')
    expect(report).toBe('associate: 65 types registered, 395 values written')
    expect(countOf('registry_notify')).toBe(1)
    expect(settings.settingsStore.associations.ask).toHaveLength(65)
    expect(settings.settingsStore.associations.ask.slice(0, 3)).toEqual(['.bmp', '.dib', '.gif'])
    expect(settings.settingsStore.associations.yes).toEqual([])

    const command = '"C:\\Program Files\\Vamu\\vamu.exe" "%1"'
    expect(core.value('Software\\Classes\\Vamu.jpg', '')).toBe('JPG Image')
    expect(core.value('Software\\Classes\\Vamu.jpg\\DefaultIcon', '')).toBe('C:\\Program Files\\Vamu\\document-image.ico,0')
    expect(core.value('Software\\Classes\\Vamu.mp3\\DefaultIcon', '')).toBe('C:\\Program Files\\Vamu\\document-audio.ico,0')
    // no video icon beside the executable: its own first icon
    expect(core.value('Software\\Classes\\Vamu.mkv\\DefaultIcon', '')).toBe('C:\\Program Files\\Vamu\\vamu.exe,0')
    expect(core.value('Software\\Classes\\Vamu.jpg\\shell\\open\\command', '')).toBe(command)
    expect(core.value('Software\\Classes\\.jpg\\OpenWithProgids', 'Vamu.jpg')).toBe('')
    expect(core.value('Software\\Classes\\Applications\\vamu.exe\\SupportedTypes', '.jpg')).toBe('')
    expect(core.value('Software\\Vamu\\Capabilities\\FileAssociations', '.jpg')).toBe('Vamu.jpg')
    expect(core.value('Software\\Classes\\.jpg', '')).toBeUndefined()
    expect(core.value('Software\\Classes\\Applications\\vamu.exe', 'FriendlyAppName')).toBe('Vamu')
    expect(core.value('Software\\Classes\\Applications\\vamu.exe\\shell\\open\\command', '')).toBe(command)
    expect(core.value('Software\\Vamu\\Capabilities', 'ApplicationName')).toBe('Vamu')
    expect(core.value('Software\\Vamu\\Capabilities', 'ApplicationDescription'))
      .toBe('A multimedia file manager designed with privacy and precision in mind')
    expect(core.value('Software\\RegisteredApplications', 'Vamu')).toBe('Software\\Vamu\\Capabilities')

    await freshPage({ ask: [...settings.settingsStore.associations.ask] })
    expect(await associate.associationsStart('windows')).toBe('associate: 65 types registered, 0 values written')
    expect(countOf('registry_notify')).toBe(0)
  })

  it('reports the entries it cannot place, and writes the lists back', async () => {
    await freshPage({ yes: [' JPG', '.png'], no: ['.xyz', '.png'], ask: ['mp3'] })
    await associate.associationsStart('windows')
    expect(logged).toEqual([
      'settings: associations, .xyz is not a kind of file Vamu opens here, so it was dropped from no',
      'settings: associations, .png is in yes and no, so it counts as ask',
    ])
    const { associationAnswers } = associate.associationState
    expect([associationAnswers['.jpg'], associationAnswers['.png'], associationAnswers['.mp3']]).toEqual(['yes', 'ask', 'ask'])
    expect(settings.settingsStore.associations.yes).toEqual(['.jpg'])
    expect(settings.settingsStore.associations.no).toEqual([])
    expect(settings.settingsStore.associations.ask).toHaveLength(64)
    expect(core.value('Software\\Classes\\.jpg', '')).toBe('Vamu.jpg')
  })

  it.each([
    ['the folder of the executable', 'C:\\Program Files\\Vamu', true],
    ['the same folder in other letters, with a final separator', 'c:\\program files\\VAMU\\', true],
    ['another folder', 'D:\\Vamu', false],
    ['no install location', '', false],
  ])('a copy installed at %s: %s', async (_, location, installed) => {
    installedAt(location)
    await freshPage()
    const report = await associate.associationsStart('windows')
    expect(associate.associationState.installedCopy).toBe(installed)
    expect(countOf('registry_set') > 0).toBe(installed)
    if (!installed) {
      expect(report).toBe('')
      await expect(associate.associationsAnswer(['.jpg', '.png'], 'yes')).rejects.toThrow('cannot answer yes for .jpg .png here')
    }
  })
})

describe('associationsAnswer on windows', () => {
  beforeEach(async () => {
    await freshPage({ yes: ['.jpg'] })
    await associate.associationsStart('windows')
    core.calls = []
  })

  it('takes back only its own default when the answer is no', async () => {
    core.put('Software\\Classes\\.png', '', 'Other.png')
    await associate.associationsAnswer(['.jpg', '.png'], 'no')
    expect(core.value('Software\\Classes\\.jpg', '')).toBeUndefined()
    expect(core.value('Software\\Classes\\.png', '')).toBe('Other.png')
    expect(settings.settingsStore.associations.no).toEqual(['.jpg', '.png'])
    expect(countOf('registry_delete')).toBe(1)
    expect(countOf('registry_notify')).toBe(1)
    // and it looked again afterwards
    expect(commandsCalled().at(-1)).toBe('registry_opens')
    expect(countOf('registry_opens')).toBe(65)
  })

  it.each([
    ['an answer that is none of the three', ['.jpg'], 'maybe', 'cannot answer maybe for .jpg here'],
    ['a type the program does not open', ['.jpg', '.xyz'], 'yes', 'cannot answer yes for .jpg .xyz here'],
  ])('refuses %s', async (_, types, answer, message) => {
    await expect(associate.associationsAnswer(types, answer)).rejects.toThrow(message)
    expect(core.calls).toEqual([])
  })

  it('carries out answers one at a time in the order given, and goes on after a failure', async () => {
    core.failing = 'registry_set'
    const first = associate.associationsAnswer(['.png'], 'yes')
    const second = associate.associationsAnswer(['.gif'], 'yes')
    await expect(first).rejects.toBe('registry: could not write Software\\Classes\\Vamu.bmp, windows error 5')
    await second
    expect(core.value('Software\\Classes\\.png', '')).toBe('Vamu.png')
    expect(core.value('Software\\Classes\\.gif', '')).toBe('Vamu.gif')
    // the failed registration, a look, the second registration, a look
    const runs = []
    for (const name of commandsCalled()) if (runs.at(-1) !== name) runs.push(name)
    expect(runs.filter((name) => name === 'registry_opens')).toHaveLength(2)
    expect(runs.indexOf('registry_opens')).toBeLessThan(runs.lastIndexOf('registry_set'))
  })

  it('makes a type the system already opens with this program a yes at the next look', async () => {
    core.opens.set('.png', { name: 'Vamu', executable: 'C:\\Program Files\\Vamu\\vamu.exe' })
    await associate.associationsLook()
    expect(associate.associationState.associationAnswers['.png']).toBe('yes')
    expect(settings.settingsStore.associations.yes).toEqual(['.jpg', '.png'])
    expect(logged).toEqual(['associate: windows opens .png with Vamu, so each is now yes'])
    expect(core.value('Software\\Classes\\.png', '')).toBe('Vamu.png')
  })
})

describe('what the settings view reads', () => {
  beforeEach(async () => {
    await freshPage({ yes: ['.jpg', '.gif'], no: ['.png'] })
    await associate.associationsStart('windows')
    core.opens.set('.jpg', { name: 'Photos', executable: 'C:\\Windows\\photos.exe' })
    core.opens.set('.png', { name: 'Vamu', executable: 'c:/program files/vamu/VAMU.EXE' })
    core.opens.set('.bmp', { name: '', executable: 'C:\\Tools\\paint.exe' })
  })

  it('knows nothing before the first look', () => {
    expect(associate.openerName('.jpg')).toBe('')
    expect(associate.answerDisagrees('.jpg')).toBe(false)
  })

  it.each([
    ['.jpg', 'Photos', true],
    ['.png', 'Vamu', true],
    ['.bmp', 'paint.exe', false],
    ['.gif', '', true],
    ['.mp3', '', false],
  ])('%s opens with "%s", disagreeing: %s', async (type, name, disagrees) => {
    await associate.associationsLook()
    expect(associate.openerName(type)).toBe(name)
    expect(associate.answerDisagrees(type)).toBe(disagrees)
    expect(associate.sameOpenerTypes(type)).toEqual([])
  })

  it('opens the default-apps page with the product name', async () => {
    await associate.openDefaultApps()
    expect(core.calls.at(-1)).toEqual(['process_open', { target: 'ms-settings:defaultapps?registeredAppUser=Vamu' }])
  })
})

describe('on linux', () => {
  it('reads and writes the lists back but asks nothing of the registry', async () => {
    await freshPage({ yes: ['.jpg'] })
    expect(await associate.associationsStart('linux')).toBe('')
    await associate.associationsLook()
    await expect(associate.associationsAnswer(['.jpg'], 'yes')).rejects.toThrow('cannot answer yes for .jpg here')
    expect(core.calls).toEqual([])
    expect(settings.settingsStore.associations.yes).toEqual(['.jpg'])
    expect(settings.settingsStore.associations.ask).toHaveLength(61)
    expect(associate.associationState.openers).toEqual({})
  })
})

describe('on a mac', () => {
  it('asks the launch service and sets only the types answered yes', async () => {
    core.executable = '/Applications/Vamu.app/Contents/MacOS/vamu'
    core.launch.set('.jpg', [{ name: 'Preview', executable: '/System/Applications/Preview.app', kind: 'viewer' }])
    core.launch.set('.png', [{ name: 'Preview', executable: '/System/Applications/Preview.app', kind: 'viewer' }])
    await freshPage()
    expect(await associate.associationsStart('mac')).toBe('')
    expect(associate.associationState.installedCopy).toBe(true)
    await associate.associationsAnswer(['.jpg', '.png'], 'yes')
    expect(core.calls.filter(([name]) => name === 'launch_set').map(([, args]) => args.extension)).toEqual(['.jpg', '.png'])
    expect(associate.openerName('.jpg')).toBe('Preview')
    expect(associate.sameOpenerTypes('.jpg')).toEqual(['.jpg', '.png'])
    expect(associate.sameOpenerTypes('.gif')).toEqual([])
    expect(commandsCalled().some((name) => name.startsWith('registry_'))).toBe(false)
  })
})
