import { execFileSync, spawnSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterEach, describe, expect, it } from 'vitest'
import { typeQuery, typeQueryHtml, typeQueryMain } from './type_query.js'

const golden = (name) => readFileSync(new URL(`./testdata/type_query/${name}`, import.meta.url), 'utf8')
const tool = fileURLToPath(new URL('./type_query.js', import.meta.url))
const pageFolder = fileURLToPath(new URL('../..', import.meta.url))

let folder
afterEach(() => {
  if (folder) rmSync(folder, { recursive: true, force: true })
  folder = undefined
})

function run(words) {
  folder = mkdtempSync(join(tmpdir(), 'type-query-'))
  const out = []
  const err = []
  const code = typeQueryMain(words, { folder, out: (t) => out.push(t), err: (t) => err.push(t) })
  return { code, out: out.join('\n'), err: err.join('\n') }
}

describe('the tool', () => {
  it.each([
    ['image off', 'image-off'],
    ['reach 3+ video', 'reach-3plus-video'],
    ['no mpv audio by reach', 'no-mpv-audio-by-reach'],
    ['reach 3 by kind', 'reach-3-by-kind'],
    ['linux image', 'linux-image'],
  ])('lists %j and writes its two files', (query, name) => {
    const { code, out } = run(query.split(' '))
    expect(code).toBe(0)
    const jsonPath = join(folder, 'types.hide.json')
    const htmlPath = join(folder, 'types.hide.html')
    expect(out).toBe(`${golden(`${name}.txt`)}written to ${jsonPath} and ${htmlPath}`)
    expect(readFileSync(jsonPath, 'utf8')).toBe(golden(`${name}.json`))
    expect(readFileSync(htmlPath, 'utf8')).toBe(golden(`${name}.html`))
  })

  it.each([
    [['image', 'off'], ['.emf', '.iff', '.lbm', '.pcx', '.wmf']],
    [['no', 'mpv', 'audio'], ['.669', '.it', '.m4p', '.mid', '.midi', '.mod', '.rmi', '.s3m', '.xm']],
    [['reach', '2', '+', 'playlist'], ['.m3u', '.m3u8', '.pls', '.xspf']],
    [['cue', 'subtitle'], ['.cue', '.srt']],
    [['on', 'off'], []],
    [['windows', 'no', 'wic', 'image'], ['.avif', '.dib', '.gif', '.svg', '.webp']],
    [['gtk', 'mpv', 'video'], ['.dv', '.ogv', '.webm']],
  ])('finds %j', (words, extensions) => {
    expect(typeQuery(words).map((row) => row.extension)).toEqual(extensions)
  })

  it('lists every type without words', () => {
    const { code, out } = run([])
    expect(code).toBe(0)
    expect(out.split('\n').at(-2)).toBe('96 of 96')
    expect(readFileSync(join(folder, 'types.hide.html'), 'utf8')).toContain('<title>every type, 96 of 96</title>')
    expect(JSON.parse(readFileSync(join(folder, 'types.hide.json'), 'utf8'))).toMatchObject({ query: '', count: 96 })
  })

  it.each([
    [['reach', '4'], 'reach is followed by 1, 2 or 3, or one of them with a + after it, not 4'],
    [['reach', '3++'], 'reach is followed by 1, 2 or 3, or one of them with a + after it, not 3++'],
    [['video', 'reach'], 'reach is followed by 1, 2 or 3, or one of them with a + after it, not '],
    [['no', 'audio'], 'no is followed by a tag, not audio'],
    [['by', 'size'], 'by is followed by reach or kind, not size'],
    [['pictures'], 'no such word: pictures'],
    [['Image'], 'no such word: Image'],
  ])('refuses %j with exit code 1', (words, message) => {
    const { code, out, err } = run(words)
    expect({ code, out, err }).toEqual({ code: 1, out: '', err: message })
    expect(existsSync(join(folder, 'types.hide.json'))).toBe(false)
  })

  it('escapes what the page would read as markup', () => {
    expect(typeQueryHtml(['a&b', '<i>'], [])).toContain('<h1>a&amp;b &lt;i>, 0 of 96</h1>')
  })

  it('runs from the command line, writing two folders above the table', () => {
    const failed = spawnSync(process.execPath, [tool, 'reach', '4'], { encoding: 'utf8' })
    expect([failed.status, failed.stdout, failed.stderr]).toEqual(
      [1, '', 'reach is followed by 1, 2 or 3, or one of them with a + after it, not 4\n'])
    const written = [join(pageFolder, 'types.hide.json'), join(pageFolder, 'types.hide.html')]
    try {
      const out = execFileSync(process.execPath, [tool, 'image', 'off'], { encoding: 'utf8', cwd: tmpdir() })
      expect(out).toBe(`${golden('image-off.txt')}written to ${written[0]} and ${written[1]}\n`)
      expect(readFileSync(written[0], 'utf8')).toBe(golden('image-off.json'))
    } finally {
      for (const path of written) rmSync(path, { force: true })
    }
  })
})
