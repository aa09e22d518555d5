import { expect, it, vi } from 'vitest'
import { joinPath, nextFrame, pagePath, platformName, shownPath } from './platform.js'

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
