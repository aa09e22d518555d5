import { spawnSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { parse } from 'smol-toml'
import { afterEach, describe, expect, it } from 'vitest'
import configuration from '../../config/app.json'
import { desktopEntry, desktopMimeTypes, desktopString, fillTemplate, linuxMimeNames } from './desktop_entry.js'
import { fileTypes, isMedia, openedTypes, pictureKind, windowKind } from './file_types.js'

const pageFolder = fileURLToPath(new URL('../..', import.meta.url))
const templatePath = join(pageFolder, '..', 'resources', 'desktop-entry.hbs')
const tool = fileURLToPath(new URL('./desktop_entry.js', import.meta.url))
const manifest = parse(readFileSync(join(pageFolder, 'config', 'package.toml'), 'utf8'))

// The entry's keys as a map (one group, no repeated keys).
function keys(text) {
  return Object.fromEntries(
    text.split('\n').filter((line) => line.includes('=')).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]))
}

let folder
afterEach(() => {
  if (folder) rmSync(folder, { recursive: true, force: true })
  folder = undefined
})

describe('the desktop entry', () => {
  const entry = desktopEntry(readFileSync(templatePath, 'utf8'), configuration, manifest)

  it('names the product, runs the program on the chosen files and matches the windows', () => {
    expect(entry).not.toContain('{{')
    expect(keys(entry)).toMatchObject({
      Type: 'Application',
      Name: 'Vamu',
      Comment: 'A multimedia file manager designed with privacy and precision in mind',
      Exec: 'vamu %F',
      Icon: 'vamu',
      StartupWMClass: 'Vamu',
      // One main category of the desktop menus, and only categories
      // that need no other beside them.
      Categories: 'Graphics;Viewer;',
    })
  })

  it('offers every picture and sound type the program opens on Linux and nothing it does not', () => {
    const offered = keys(entry).MimeType.split(';')
    expect(offered.pop()).toBe('')
    expect(new Set(offered).size).toBe(offered.length)
    for (const extension of openedTypes('linux').filter((e) => fileTypes[e].kind !== 'video'))
      expect(offered).toContain(fileTypes[extension].mime)
    // Off rows, and types no engine here shows: TIFF and HEIC are pictures
    // only the Mac's or Windows' decoders read.
    for (const absent of ['image/tiff', 'image/heic', 'image/x-adobe-dng', 'audio/midi', 'application/x-subrip', 'audio/x-mpegurl'])
      expect(offered).not.toContain(absent)
  })

  // A video opened from a file manager showed its window, which plays
  // nothing: the entry offers only what opens on the table or in the Audio
  // view, by the page's own rules for an opened file.
  it('offers no video type, and every type it offers opens on the table or in the Audio view', () => {
    const offered = keys(entry).MimeType.split(';').filter(Boolean)
    const videoTypes = Object.entries(fileTypes).filter(([, row]) => row.kind === 'video')
      .flatMap(([extension, row]) => [row.mime, linuxMimeNames[extension]]).filter(Boolean)
    expect(offered.filter((type) => type.startsWith('video/') || videoTypes.includes(type))).toEqual([])
    const opensTo = (extension) => {
      if (windowKind(extension) !== 'Browse') return windowKind(extension)
      if (pictureKind(extension, 'linux') !== '') return 'table'
      if (isMedia(`/a/file${extension}`, 'linux')) return 'Audio view'
      return 'nothing'
    }
    for (const type of offered) {
      const extensions = openedTypes('linux').filter((e) => fileTypes[e].mime === type || linuxMimeNames[e] === type)
      expect(extensions, type).not.toEqual([])
      for (const extension of extensions) expect([type, extension, opensTo(extension)]).toEqual([type, extension, expect.stringMatching(/^(table|Audio view)$/)])
    }
    // The page opens what it opened before: videos still open, in their window.
    expect(openedTypes('linux')).toContain('.mp4')
    expect(opensTo('.mp4')).toBe('Video')
  })

  // What a file manager asks: the type the shared MIME database gives a file
  // by its name. Every opened extension the database knows must be offered,
  // under that type or one it is an alias of.
  it.skipIf(!existsSync('/usr/share/mime/globs2'))('is offered for every opened extension the machine\'s MIME database knows', () => {
    const globs = readFileSync('/usr/share/mime/globs2', 'utf8').split('\n').filter((l) => l && !l.startsWith('#'))
      .map((line) => line.split(':')).map(([weight, type, glob]) => ({ weight: Number(weight), type, glob }))
    const aliases = new Map(readFileSync('/usr/share/mime/aliases', 'utf8').split('\n').filter(Boolean).map((l) => l.split(' ')))
    const offered = new Set(desktopMimeTypes().flatMap((type) => [type, aliases.get(type)]).filter(Boolean))
    const missed = []
    for (const extension of openedTypes('linux').filter((e) => fileTypes[e].kind !== 'video')) {
      const found = globs.filter((g) => g.glob.toLowerCase() === `*${extension}`)
      if (found.length === 0) continue
      const best = Math.max(...found.map((g) => g.weight))
      if (!found.some((g) => g.weight === best && offered.has(g.type))) missed.push(`${extension} (${found.map((g) => g.type).join(' ')})`)
    }
    expect(missed).toEqual([])
  })
})

describe('filling the template', () => {
  it.each([
    ['a plain text', 'Vamu', 'Vamu'],
    ['a backslash', 'a\\b', 'a\\\\b'],
    ['a line break, which would end the entry\'s line', 'one\ntwo', 'one\\ntwo'],
    ['a tab and a return', 'a\tb\rc', 'a\\tb\\rc'],
  ])('writes %s as the entry\'s string holds it', (_, text, written) => {
    expect(desktopString(text)).toBe(written)
  })

  it('fails on a name without a value rather than ship the placeholder', () => {
    expect(fillTemplate('Name={{ name }}\n', { name: 'Vamu' })).toBe('Name=Vamu\n')
    expect(() => fillTemplate('Name={{name}}\nIcon={{icon}}\n', { name: 'Vamu' })).toThrow(
      'desktop entry: the template names icon, which has no value')
  })

  it('ends the build\'s tool with exit code 1 and writes nothing for a bad template', () => {
    folder = mkdtempSync(join(tmpdir(), 'desktop-entry-'))
    writeFileSync(join(folder, 'bad.hbs'), 'Name={{nothing}}\n')
    const out = join(folder, 'vamu.desktop')
    const run = spawnSync(process.execPath, [tool, join(folder, 'bad.hbs'), join(pageFolder, 'config', 'app.json'),
      join(pageFolder, 'config', 'package.toml'), out], { encoding: 'utf8' })
    expect(run.status).toBe(1)
    expect(run.stderr).toContain('the template names nothing')
    expect(existsSync(out)).toBe(false)
  })
})
