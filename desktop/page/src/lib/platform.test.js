import { expect, it, vi } from 'vitest'
import { joinPath, nextFrame, pagePath, platformName, shownPath, shownText } from './platform.js'

it.each([
  ['MacIntel', 'mac'],
  ['Win32', 'windows'],
  ['Linux x86_64', 'linux'],
  ['', 'linux'],
])('takes %j for %s', (text, name) => {
  expect(platformName(text)).toBe(name)
})

it('turns only drive-letter paths into forward slashes and back', () => {
  expect(pagePath('C:\\Users\\ada\\a.jpg')).toBe('C:/Users/ada/a.jpg')
  expect(pagePath('/home/ada/odd\\name.jpg')).toBe('/home/ada/odd\\name.jpg')
  expect(pagePath('\\\\server\\share')).toBe('\\\\server\\share')
  expect(shownPath('C:/a/b.jpg')).toBe('C:\\a\\b.jpg')
  expect(shownPath('/a/b.jpg')).toBe('/a/b.jpg')
})

it('shows each byte of a name that is not UTF-8 as U+FFFD and keeps the path itself as it came', () => {
  // The core sends the bytes 0xE9 and 0xFF 0xFE as lone surrogates.
  const path = '/home/ada/caf\udce9.png'
  expect(shownPath(path)).toBe('/home/ada/caf\ufffd.png')
  expect(shownPath('/a/dir_\udcff\udcfe/b.jpg')).toBe('/a/dir_\ufffd\ufffd/b.jpg')
  expect(shownPath('C:/a/\udc80.jpg')).toBe('C:\\a\\\ufffd.jpg')
  expect(shownText('odd_\udcff\udcfe.mp3')).toBe('odd_\ufffd\ufffd.mp3')
  expect(shownText('\ud83d\ude00 caf\u00e9')).toBe('\ud83d\ude00 caf\u00e9')
  expect(pagePath(path)).toBe(path)
  expect(JSON.stringify({ path })).toBe('{"path":"/home/ada/caf\\udce9.png"}')
})

it('joins names with one slash', () => {
  expect(joinPath('/home/ada', 'vamu-temp', 'log.txt')).toBe('/home/ada/vamu-temp/log.txt')
  expect(joinPath('/', 'vamu.toml')).toBe('/vamu.toml')
  expect(joinPath('C:/', 'vamu.toml')).toBe('C:/vamu.toml')
})

it('answers the next animation frame\'s time stamp', async () => {
  vi.stubGlobal('requestAnimationFrame', (callback) => setTimeout(() => callback(1234.5), 0))
  await expect(nextFrame()).resolves.toBe(1234.5)
  vi.unstubAllGlobals()
})
