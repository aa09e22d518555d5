// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'

// The core as the settings view meets it: a settings file that is missing at
// first, the held texts, the versions, and a registry of values.
const core = vi.hoisted(() => ({
  calls: [],
  holds: [],
  registry: new Map(),
  opens: new Map(),
  media: { mpv: 'mpv 0.35.1', api: '2.1', ffmpeg: '5.1.6' },
  shell: { name: 'vamu-shell', version: '0.1.0' },
  pending: [],
  readFailure: 'No such file or directory (os error 2)',
}))

vi.mock('../../bridge.js', () => ({
  homeFolder: async () => '/home/ada',
  shellVersion: async () => core.shell,
  invoke: async (name, args = {}) => {
    core.calls.push([name, args])
    const fixed = { registry_notify: null, process_open: null, disk_write: null, paths_executable: 'C:\\Vamu\\vamu.exe' }
    if (Object.hasOwn(fixed, name)) return fixed[name]
    switch (name) {
      case 'disk_read':
        throw core.readFailure
      case 'desktop_exit_hold':
        core.holds.push(args.text)
        return null
      case 'window_engine':
        return '2.50.6'
      case 'media_version':
        if (core.media instanceof Error) throw core.media
        return core.media
      case 'disk_stat':
        throw 'No such file or directory (os error 2)'
      case 'registry_get':
        return core.registry.get(`${args.key}|${args.name}`) ?? ''
      case 'registry_set': {
        const changed = core.registry.get(`${args.key}|${args.name}`) !== args.value
        core.registry.set(`${args.key}|${args.name}`, args.value)
        return changed
      }
      case 'registry_delete':
        return core.registry.delete(`${args.key}|${args.name}`)
      case 'registry_opens':
        return core.opens.get(args.extension) ?? { name: '', executable: '' }
      default:
        throw new Error(`no command ${name}`)
    }
  },
}))

const logged = vi.hoisted(() => [])
vi.mock('../../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logLine: (text) => logged.push(text),
  logFailure: (context, failure) => logged.push(`${context}: ${failure}`),
}))

let settings, associate, SettingsPanel
async function freshPage({ platform, lists = {}, installed = false }) {
  vi.resetModules()
  core.calls = []
  core.holds = []
  logged.length = 0
  settings = await import('../../lib/settings.js')
  associate = await import('../../associations/associate.js')
  SettingsPanel = (await import('./SettingsPanel.vue')).default
  await settings.settingsLoad()
  Object.assign(settings.settingsStore.associations, lists)
  core.registry.clear()
  if (installed) core.registry.set('Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vamu|InstallLocation', 'C:\\Vamu')
  await associate.associationsStart(platform)
  core.calls = []
}

const mountPanel = async (platform) => {
  const wrapper = mount(SettingsPanel, { props: { platform }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const field = (wrapper, label) => wrapper.find(`#${wrapper.findAll('label').find((each) => each.text() === label).attributes('for')}`)
const group = (wrapper, label) => wrapper.find(`[role="radiogroup"][aria-label="${label}"]`)
const chip = (wrapper, type) => wrapper.findAll('.chip').find((each) => each.text() === type)

beforeEach(() => {
  core.readFailure = 'No such file or directory (os error 2)'
  core.opens.clear()
  core.media = { mpv: 'mpv 0.35.1', api: '2.1', ffmpeg: '5.1.6' }
})

afterEach(() => {
  vi.useRealTimers()
  document.body.innerHTML = ''
})

describe('SettingsPanel', () => {
  beforeEach(() => freshPage({ platform: 'linux' }))

  it.each([
    ['0', 200],
    ['', 200],
    ['-3', 200],
    ['2.5', 200],
    ['150', 150],
  ])('an entry of "%s" into Images in a bucket leaves %d', async (entry, stored) => {
    const wrapper = await mountPanel('linux')
    const input = field(wrapper, 'Images in a bucket')
    await input.setValue(entry)
    expect(settings.settingsStore.bucket.images).toBe(stored)
    expect(input.element.value).toBe(String(stored))
    const handedDown = core.holds.some((text) => text.includes('images = 150'))
    expect(handedDown).toBe(stored === 150)
    wrapper.unmount()
  })

  // A number typed and the window closed, or the view left, before Enter.
  it.each([
    ['the window closes', async () => (await import('../../lib/closing.js')).closingSteps()],
    ['the view goes', async (wrapper) => wrapper.unmount()],
  ])('takes an entry not yet taken when %s', async (_, close) => {
    const wrapper = await mountPanel('linux')
    field(wrapper, 'Images in a bucket').element.value = '150'
    field(wrapper, 'Buckets on the sheet').element.value = '0'
    expect(settings.settingsStore.bucket.images).toBe(200)
    await close(wrapper)
    expect(settings.settingsStore.bucket.images).toBe(150)
    expect(settings.settingsStore.sheet.buckets).toBe(10)
    expect(core.holds.at(-1)).toContain('\nimages = 150 # factory 200\n')
    if (wrapper.vm) wrapper.unmount()
  })

  it('takes nothing at the close when nothing was typed', async () => {
    const wrapper = await mountPanel('linux')
    await field(wrapper, 'Images in a bucket').setValue('150')
    const holds = core.holds.length
    ;(await import('../../lib/closing.js')).closingSteps()
    wrapper.unmount()
    expect(core.holds).toHaveLength(holds)
  })

  it('names a settings file it cannot use at its top, and only then', async () => {
    let wrapper = await mountPanel('linux')
    expect(wrapper.find('.troubles').exists()).toBe(false)
    wrapper.unmount()
    core.readFailure = 'Is a directory (os error 21)'
    await freshPage({ platform: 'linux' })
    wrapper = await mountPanel('linux')
    expect(wrapper.find('.troubles').findAll('p').map((line) => line.text())).toEqual([
      'settings: leaving alone /home/ada/vamu.toml, because reading one said: Is a directory (os error 21)',
      'so what is changed here lasts only until the window closes',
    ])
    wrapper.unmount()
  })

  it('stores the buckets on the sheet the same way', async () => {
    const wrapper = await mountPanel('linux')
    await field(wrapper, 'Buckets on the sheet').setValue('0')
    expect(settings.settingsStore.sheet.buckets).toBe(10)
    await field(wrapper, 'Buckets on the sheet').setValue('4')
    expect(settings.settingsStore.sheet.buckets).toBe(4)
    wrapper.unmount()
  })

  it('offers the sizes with their lengths and the fits with their sentences', async () => {
    const wrapper = await mountPanel('linux')
    expect(group(wrapper, 'Thumbnail size').findAll('label').map((each) => each.text()))
      .toEqual(['Small, 120 px', 'Medium, 240 px', 'Large, 360 px', 'XL, 480 px'])
    const fits = group(wrapper, 'Fit').findAll('label')
    expect(fits).toHaveLength(8)
    expect(fits[0].text()).toBe('Row: every thumbnail the same height')
    await group(wrapper, 'Thumbnail size').findAll('input')[3].setValue(true)
    expect(settings.settingsStore.thumbnail.beam).toBe('Xl')
    await fits[5].find('input').setValue(true)
    expect(settings.settingsStore.thumbnail.fit).toBe('AreaFit')
    expect(wrapper.emitted()).not.toHaveProperty('faces')
    wrapper.unmount()
  })

  it('asks the shell to follow a change of faces or appearance', async () => {
    const wrapper = await mountPanel('linux')
    await group(wrapper, 'Typography').findAll('input')[1].setValue(true)
    expect(settings.settingsStore.font.faces).toBe('bundled')
    expect(wrapper.emitted('faces')).toHaveLength(1)
    await group(wrapper, 'Appearance').findAll('input')[1].setValue(true)
    expect(settings.settingsStore.appearance.mode).toBe('dark')
    expect(wrapper.emitted('theme')).toHaveLength(1)
    wrapper.unmount()
  })

  it.each([
    [{ key: 's' }, 'sheet'],
    [{ key: 'S' }, 'sheet'],
    [{ key: 'a' }, 'audio'],
    [{ key: 's', ctrlKey: true }, undefined],
    [{ key: 'a', metaKey: true }, undefined],
    [{ key: 'x' }, undefined],
  ])('the key %j emits %s', async (event, name) => {
    const wrapper = await mountPanel('linux')
    wrapper.vm.onKey(event)
    const emitted = Object.keys(wrapper.emitted()).filter((each) => ['sheet', 'audio'].includes(each))
    expect(emitted).toEqual(name ? [name] : [])
    wrapper.unmount()
  })

  it('on linux: no retro faces, no associations, and no action on a card', async () => {
    vi.useFakeTimers()
    const wrapper = await mountPanel('linux')
    const faces = group(wrapper, 'Typography').findAll('label').map((each) => each.text())
    expect(faces).toEqual(['System fonts', 'Vamu fonts: Inter, with IBM Plex Mono'])
    expect(wrapper.text()).toContain('Not available on Linux yet.')
    expect(wrapper.findAll('.types h3').map((each) => each.text())).toEqual(['Additional formats coming soon to Vamu'])
    expect(core.calls.filter(([name]) => name.startsWith('registry_'))).toEqual([])

    await chip(wrapper, '.jpg').trigger('pointerenter')
    await vi.advanceTimersByTimeAsync(300)
    const card = wrapper.find('.card')
    expect(card.text()).toMatch(/^\.jpg - Image/)
    expect(card.find('.action').exists()).toBe(false)
    expect(card.findAll('button')).toHaveLength(0)
    wrapper.unmount()
  })

  it('shows the hint back to the sheet and About with its versions', async () => {
    const wrapper = await mountPanel('linux')
    expect(wrapper.text()).toContain('Press S to return to the contact sheet')
    const about = wrapper.findAll('.about .row').map((each) => each.text())
    expect(about).toEqual(['Vamu 0.1.0', 'vamu-shell 0.1.0', 'WebKitGTK 2.50.6', expect.stringMatching(/^Vue 3\./),
      'libmpv 0.35.1', 'FFmpeg 5.1.6'])
    await wrapper.find('.about .row a').trigger('click')
    expect(core.calls.at(-1)).toEqual(['process_open', { target: 'https://vamu.app' }])
    wrapper.unmount()
  })

  it('shows one libmpv row with the error when the media library cannot say', async () => {
    core.media = new Error('mpv_initialize: unsupported')
    const wrapper = await mountPanel('linux')
    const about = wrapper.findAll('.about .row').map((each) => each.text())
    expect(about.at(-1)).toBe('libmpv mpv_initialize: unsupported')
    expect(about.some((row) => row.startsWith('FFmpeg'))).toBe(false)
    expect(logged).toContain('about: asking the media library its version: Error: mpv_initialize: unsupported')
    wrapper.unmount()
  })
})

describe('the file types of an installed copy on windows', () => {
  beforeEach(async () => {
    await freshPage({ platform: 'windows', lists: { yes: ['.jpg', '.png'], no: ['.gif'] }, installed: true })
    core.opens.set('.jpg', { name: 'Photos', executable: 'C:\\Windows\\photos.exe' })
    core.opens.set('.png', { name: 'Vamu', executable: 'C:\\Vamu\\vamu.exe' })
    core.opens.set('.gif', { name: 'Vamu', executable: 'C:\\Vamu\\vamu.exe' })
  })

  it('groups the chips by opener and points out where the system disagrees', async () => {
    const wrapper = await mountPanel('windows')
    expect(wrapper.text()).not.toContain('Only the installed copy')
    expect(wrapper.findAll('.types h3').map((each) => each.text())).toEqual([
      'Opens with Vamu', "Currently opens with 'Photos'", 'Currently opens with nothing', 'Additional formats coming soon to Vamu'])
    expect(wrapper.findAll('.chip.disagrees').map((each) => each.text())).toEqual(['.gif', '.jpg'])
    const warnings = wrapper.findAll('.warning').map((each) => each.text())
    expect(warnings).toEqual([
      "» In 'Set defaults by app' choose Vamu for .jpg",
      "» In 'Set defaults by app' choose another program for .gif or Choose Vamu",
    ])
    await wrapper.find('.warning a').trigger('click')
    expect(core.calls.at(-1)).toEqual(['process_open', { target: 'ms-settings:defaultapps?registeredAppUser=Vamu' }])
    wrapper.unmount()
  })

  it('pins a card on a click and carries out its answer', async () => {
    const wrapper = await mountPanel('windows')
    await chip(wrapper, '.png').trigger('click')
    const card = () => wrapper.find('.card')
    expect(document.activeElement).toBe(card().element)
    expect(card().find('.action').text()).toBe('Opens with Vamu Change')
    await card().findAll('button').find((each) => each.text() === 'Change').trigger('click')
    expect(card().findAll('button').map((each) => each.text())).toEqual(['No longer open with Vamu', 'Cancel'])

    core.calls = []
    await card().findAll('button')[0].trigger('click')
    await flushPromises()
    expect(card().exists()).toBe(false)
    expect(settings.settingsStore.associations.no).toEqual(['.gif', '.png'])
    expect(core.calls).toContainEqual(['registry_delete', { key: 'Software\\Classes\\.png', name: '' }])
    wrapper.unmount()
  })

  it('offers the way out of a disagreeing no', async () => {
    const wrapper = await mountPanel('windows')
    await chip(wrapper, '.gif').trigger('click')
    expect(wrapper.find('.card .action').text()).toBe('» Choose another program or Choose Vamu')
    await wrapper.find('.card').trigger('keydown', { key: 'Escape' })
    expect(wrapper.find('.card').exists()).toBe(false)
    wrapper.unmount()
  })

  it('looks again when the window gains the focus', async () => {
    const wrapper = await mountPanel('windows')
    core.calls = []
    wrapper.vm.onFocus(false)
    await flushPromises()
    expect(core.calls).toEqual([])
    core.opens.set('.jpg', { name: 'Vamu', executable: 'C:\\Vamu\\vamu.exe' })
    wrapper.vm.onFocus(true)
    await flushPromises()
    expect(core.calls.filter(([name]) => name === 'registry_opens')).toHaveLength(65)
    expect(wrapper.findAll('.chip.disagrees').map((each) => each.text())).toEqual(['.gif'])
    wrapper.unmount()
  })
})

describe('the file types of a copy that is not installed, on windows', () => {
  it('says so, and its cards carry no answers', async () => {
    await freshPage({ platform: 'windows', lists: { yes: ['.jpg'] } })
    core.opens.set('.jpg', { name: 'Photos', executable: 'C:\\Windows\\photos.exe' })
    const wrapper = await mountPanel('windows')
    expect(wrapper.find('.types .note').text()).toBe('Only the installed copy of Vamu can change these.')
    expect(wrapper.findAll('.warning')).toHaveLength(0)
    expect(wrapper.findAll('.chip.disagrees')).toHaveLength(0)
    await chip(wrapper, '.jpg').trigger('click')
    expect(wrapper.find('.card .action').text()).toBe("Currently opens with 'Photos'")
    expect(wrapper.findAll('.card button')).toHaveLength(0)
    expect(core.calls.filter(([name]) => name === 'registry_set')).toEqual([])
    wrapper.unmount()
  })
})
