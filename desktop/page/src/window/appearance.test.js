import { readFileSync } from 'node:fs'
import { beforeEach, describe, expect, it, vi } from 'vitest'

const shell = vi.hoisted(() => ({ themes: [], failure: undefined }))
vi.mock('../bridge.js', () => ({
  invoke: async () => null,
  windowSetTheme: async (theme) => {
    if (shell.failure) throw shell.failure
    shell.themes.push(theme)
    return null
  },
}))

const logged = vi.hoisted(() => [])
vi.mock('../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logFailure: (context, failure) => logged.push(`${context}: ${failure}`),
}))

const { applyTheme, loadFaces, windowTitle } = await import('./appearance.js')

beforeEach(() => {
  shell.themes = []
  shell.failure = undefined
  logged.length = 0
})

describe('the window title', () => {
  it.each([
    ['Sheet', '/p/a.jpg', '/p/photos', 'linux', 'photos'],
    ['Sheet', '/p/a.jpg', '/p/photos', 'windows', 'photos - Vamu'],
    ['Sheet', '/p/a.jpg', '', 'linux', 'Vamu'],
    ['Sheet', '', '/', 'linux', 'Vamu'],
    ['Table', '/p/a.jpg', '/p', 'linux', 'a.jpg'],
    ['Table', '/p/odd\\name.jpg', '/p', 'linux', 'odd\\name.jpg'],
    ['Table', '/p/caf\udce9.png', '/p', 'linux', 'caf\ufffd.png'],
    ['Sheet', '', '/p/dir_\udcff\udcfe', 'linux', 'dir_\ufffd\ufffd'],
    ['Table', 'C:/p/a.jpg', 'C:/p', 'windows', 'a.jpg - Vamu'],
    ['Table', '', '/p', 'linux', 'Vamu'],
    ['Table', '', '/p', 'windows', 'Vamu'],
    ['Settings', '/p/a.jpg', '/p', 'linux', 'Settings'],
    ['Settings', '', '', 'windows', 'Settings - Vamu'],
    ['Audio', '', '', 'mac', 'Audio'],
    ['Video', '', '', 'linux', 'Video'],
    ['Video', '', '', 'windows', 'Video - Vamu'],
    ['Video', '/v/clip.mp4', '', 'linux', 'clip.mp4'],
    ['Inventory', '/p/a.jpg', '/p', 'linux', 'a.jpg'],
    ['Inventory', '', '/p', 'linux', 'Vamu'],
  ])('%s with %j in %j on %s is %j', (view, image, folder, platform, title) => {
    expect(windowTitle(view, image, folder, platform)).toBe(title)
  })
})

describe('the theme', () => {
  it.each([
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', null],
  ])('%s sets the window theme to %j', async (mode, theme) => {
    await applyTheme(mode)
    expect(shell.themes).toEqual([theme])
  })

  it('passes a failure to the caller', async () => {
    shell.failure = 'window: no theme'
    await expect(applyTheme('dark')).rejects.toBe('window: no theme')
  })
})

describe('the palette', () => {
  const tokens = [
    ['paper', '#fff', '#282c33'], ['frame', '#fff', '#000'], ['quiet', '#7e8086', '#878a98'],
    ['ink', '#525252', '#a3a3a3'], ['strong', '#000', '#fff'], ['faint', '#737373', '#737373'],
    ['fainter', '#a3a3a3', '#525252'], ['warn', '#ff4f00', '#fbbf24'], ['brand', '#9fffe0', '#9fffe0'],
    ['surface', '#f5f5f5', '#171717'], ['dot', '#ebebec', '#363c46'], ['screen', '#3c3f45', '#1c1e22'],
    ['line', '#d4d4d4', '#404040'], ['edge', '#a3a3a3', '#525252'], ['shade', '#0003', '#00000080'],
    ['deep', '#0006', '#000000b3'], ['hud-ink', '#000c', '#fffc'], ['hud-smoke', '#fff6', '#0006'],
    ['caption-hover', '#0000001a', '#ffffff1a'], ['caption-press', '#0003', '#fff3'], ['close', '#e81123', '#e81123'],
    ['close-press', '#e8112399', '#e8112399'], ['on-close', '#fff', '#fff'],
  ]
  const css = readFileSync(new URL('./appearance.css', import.meta.url), 'utf8')
  const colours = (block) => Object.fromEntries([...block.matchAll(/--([a-z-]+):\s*(#[0-9a-f]+);/g)].map((m) => [m[1], m[2]]))
  const light = colours(css.slice(0, css.indexOf('@media')))
  const dark = colours(css.slice(css.indexOf('@media (prefers-color-scheme: dark)'), css.indexOf('}\n}') + 3))

  it('gives every token its light and its dark value, and no others', () => {
    expect(light).toEqual(Object.fromEntries(tokens.map(([name, value]) => [name, value])))
    expect(dark).toEqual(Object.fromEntries(tokens.map(([name, , value]) => [name, value])))
  })

  it('sets the faces by data-faces', () => {
    expect(css).toMatch(/:root\[data-faces='bundled'\] \{\s*--sans: Inter, system-ui, sans-serif;\s*--mono: 'IBM Plex Mono', ui-monospace, monospace;/)
    expect(css).toMatch(/:root\[data-faces='retro'\] \{\s*--sans: Verdana, sans-serif;/)
    expect(css).toMatch(/--sans: system-ui, sans-serif;\s*--mono: ui-monospace, monospace;/)
  })
})

describe('the faces', () => {
  const page = (load) => {
    const attributes = {}
    return {
      attributes,
      fonts: { load },
      documentElement: { setAttribute: (name, value) => { attributes[name] = value } },
    }
  }

  it.each([
    ['bundled', ['16px Inter', '16px "IBM Plex Mono"']],
    ['retro', ['16px "IBM Plex Mono"']],
    ['system', []],
  ])('%s loads %j before it marks the document', async (faces, fonts) => {
    const loaded = []
    const document = page(async (font) => { loaded.push(font) })
    await loadFaces(faces, document)
    expect(loaded).toEqual(fonts)
    expect(document.attributes).toEqual({ 'data-faces': faces })
  })

  it('logs a face that will not load and marks the document anyway', async () => {
    const document = page(async () => { throw 'font: no such file' })
    await loadFaces('bundled', document)
    expect(logged).toEqual(["appearance: loading Vamu's fonts: font: no such file"])
    expect(document.attributes).toEqual({ 'data-faces': 'bundled' })
  })
})
