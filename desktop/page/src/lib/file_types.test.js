import { describe, expect, it } from 'vitest'
import {
  engineOrder, fileTypes, isMedia, kinds, openedTypes, pageEngine, pathExtension, pictureKind, pictureTypes,
  thumbnailKind, usableEngines, videoExtensions, windowKind,
} from './file_types.js'

const rows = Object.values(fileTypes)
const extensions = Object.keys(fileTypes)
const enabledImages = rows.filter((row) => row.enabled && row.kind === 'image').map((row) => row.extension)
const byThumbnail = (platform, kind) => enabledImages.filter((ext) => thumbnailKind(ext, platform) === kind)

describe('the table', () => {
  it('holds 96 types, 75 of them on, counted by kind and by how the sheet shows them', () => {
    expect(rows).toHaveLength(96)
    const count = (test) => rows.filter(test).length
    const byKind = Object.fromEntries(kinds.map((kind) => [kind,
      [count((row) => row.kind === kind && row.enabled), count((row) => row.kind === kind)]]))
    expect(byKind).toEqual({
      image: [23, 28], video: [31, 31], audio: [21, 30], playlist: [0, 4], animation: [0, 1], cue: [0, 1], subtitle: [0, 1],
    })
    expect(count((row) => row.enabled)).toBe(75)
    expect(['canvas', 'chip', 'img'].map((sheet) => count((row) => row.contactSheet === sheet))).toEqual([52, 42, 2])
  })

  it('keys every row by its lower-case extension with its dot, once each', () => {
    for (const extension of extensions) {
      expect(extension).toMatch(/^\.[a-z0-9-]+$/)
      expect(fileTypes[extension].extension).toBe(extension)
    }
    expect(extensions.slice(0, 3)).toEqual(['.bmp', '.dib', '.gif'])
    expect(extensions.at(-1)).toBe('.srt')
  })

  it('has a paragraph of 172 to 761 characters about every type', () => {
    for (const row of rows) {
      expect(typeof row.about, row.extension).toBe('string')
      expect(row.about.length, row.extension).toBeGreaterThanOrEqual(172)
      expect(row.about.length, row.extension).toBeLessThanOrEqual(761)
    }
  })
})

describe('on Windows', () => {
  it('answers the pictures, thumbnails and opened types of the table', () => {
    expect(pictureTypes('windows').map((row) => row.extension)).toEqual(
      ['.bmp', '.dib', '.gif', '.jpg', '.jpeg', '.jpe', '.jfif', '.png', '.svg', '.avif', '.webp', '.tif', '.tiff'])
    expect(byThumbnail('windows', 'native')).toEqual(['.bmp', '.jpg', '.jpeg', '.jpe', '.jfif', '.png', '.tif', '.tiff'])
    expect(byThumbnail('windows', 'page')).toEqual(['.dib', '.avif', '.webp'])
    expect(byThumbnail('windows', 'img')).toEqual(['.gif', '.svg'])
    expect(byThumbnail('windows', '')).toEqual(['.tga', '.pict', '.pct', '.psd', '.heic', '.heif', '.dng', '.cr2', '.nef', '.arw'])
    expect(enabledImages.filter((ext) => pictureKind(ext, 'windows') === 'native')).toEqual(['.tif', '.tiff'])
    const opened = openedTypes('windows')
    expect(opened).toHaveLength(65)
    expect(opened.filter((ext) => fileTypes[ext].kind === 'video')).toHaveLength(31)
    expect(opened.filter((ext) => fileTypes[ext].kind === 'audio')).toHaveLength(21)
  })
})

describe('on the Mac', () => {
  it('gives every enabled image an engine, thumbnails from its own decoder', () => {
    expect(pictureTypes('mac').map((row) => row.extension)).toEqual(enabledImages)
    expect(byThumbnail('mac', 'img')).toEqual(['.gif', '.svg'])
    expect(byThumbnail('mac', 'native')).toEqual(enabledImages.filter((ext) => ext !== '.gif' && ext !== '.svg'))
    expect(openedTypes('mac')).toHaveLength(75)
  })
})

describe('on Linux', () => {
  it('shows ten picture types, the drawings through the core and the rest through the web engine', () => {
    expect(pictureTypes('linux').map((row) => row.extension)).toEqual(
      ['.bmp', '.dib', '.gif', '.jpg', '.jpeg', '.jpe', '.jfif', '.png', '.svg', '.webp'])
    expect(byThumbnail('linux', 'img')).toEqual(['.gif'])
    expect(byThumbnail('linux', 'page')).toHaveLength(8)
    expect(byThumbnail('linux', 'native')).toEqual(['.svg'])
    expect(enabledImages.filter((ext) => pictureKind(ext, 'linux') === 'img')).toHaveLength(9)
    expect(enabledImages.filter((ext) => pictureKind(ext, 'linux') === 'native')).toEqual(['.svg'])
    expect(openedTypes('linux')).toHaveLength(62)
    expect(openedTypes('linux')).toContain('.svg')
  })

  it('is the platform the page assumes when the browser does not say', () => {
    expect(openedTypes()).toEqual(openedTypes('linux'))
    expect(thumbnailKind('.png')).toBe('page')
  })
})

describe('the queries', () => {
  it.each([
    ['mac', 'image', ['imageio', 'webkit']],
    ['windows', 'image', ['wic', 'edge']],
    ['linux', 'image', ['gtk']],
    ['linux', 'video', ['mpv']],
    ['windows', 'audio', ['mpv']],
    ['mac', 'playlist', []],
    ['linux', 'animation', []],
  ])('order the engines on %s for %s', (platform, kind, engines) => {
    expect(engineOrder(platform, kind)).toEqual(engines)
  })

  it('refuse a platform they do not know', () => {
    expect(() => engineOrder('beos', 'image')).toThrow('expected mac, windows or linux: beos')
    expect(() => usableEngines(fileTypes['.png'], 'Linux')).toThrow('expected mac, windows or linux: Linux')
  })

  it('never use mpv for a picture', () => {
    expect(usableEngines(fileTypes['.tga'], 'windows')).toEqual([])
    expect(usableEngines(fileTypes['.avif'], 'linux')).toEqual([])
  })

  it.each([
    ['.dib', 'windows', 'page', 'img'],
    ['.bmp', 'windows', 'native', 'img'],
    ['.tif', 'windows', 'native', 'native'],
    ['.png', 'windows', 'native', 'img'],
    ['.gif', 'mac', 'img', 'img'],
    ['.svg', 'mac', 'img', 'img'],
    ['.svg', 'windows', 'img', 'img'],
    ['.svg', 'linux', 'native', 'native'],
    ['.SVG', 'linux', '', ''],
    ['.tif', 'linux', '', ''],
    ['.pcx', 'windows', '', ''],
    ['.mp4', 'windows', '', ''],
    ['.xyz', 'linux', '', ''],
    ['.JPG', 'linux', '', ''],
    ['constructor', 'linux', '', ''],
  ])('%s on %s: thumbnail %j, picture %j', (extension, platform, thumbnail, picture) => {
    expect(thumbnailKind(extension, platform)).toBe(thumbnail)
    expect(pictureKind(extension, platform)).toBe(picture)
  })

  it('open a Video window for video types only, on or off', () => {
    expect(['.mp4', '.dvr-ms', '.jpg', '.mp3', '.xyz', '', 'toString'].map(windowKind))
      .toEqual(['Video', 'Video', 'Browse', 'Browse', 'Browse', 'Browse', 'Browse'])
  })

  it('never list, show or associate the types that are off', () => {
    for (const platform of ['mac', 'windows', 'linux']) {
      const opened = openedTypes(platform)
      for (const ext of ['.swf', '.cue', '.srt', '.m3u', '.m3u8', '.pls', '.xspf', '.mid', '.pcx']) {
        expect(opened, `${ext} on ${platform}`).not.toContain(ext)
        expect(thumbnailKind(ext, platform)).toBe('')
      }
    }
  })

  it.each([
    ['/music/Song.MP3', 'linux', true],
    ['/films/a.b/clip.mkv', 'linux', true],
    ['/music/tune.mid', 'mac', false],
    ['/pictures/a.jpg', 'linux', false],
    ['/notes/readme', 'linux', false],
    ['/odd.dir/file', 'linux', false],
    ['/x/.xyz', 'windows', false],
  ])('count %s on %s as media: %s', (path, platform, media) => {
    expect(isMedia(path, platform)).toBe(media)
  })

  it('take the extension from the last dot of the name', () => {
    expect(['a.tar.GZ', '/x/.mp3', 'noext', '/a.b/c'].map(pathExtension)).toEqual(['.gz', '.mp3', '', ''])
  })

  it('give the inventory every video extension', () => {
    expect(videoExtensions()).toHaveLength(31)
    expect(videoExtensions()).toContain('.dvr-ms')
  })

  it('name the page engine of each platform', () => {
    expect(pageEngine).toEqual({ mac: 'webkit', windows: 'edge', linux: 'gtk' })
  })
})
