import { beforeEach, describe, expect, it, vi } from 'vitest'

const core = vi.hoisted(() => ({ note: '', files: [], noteFailure: undefined, filesFailure: undefined, links: {} }))
vi.mock('./window/window_commands.js', () => ({
  windowNote: async () => {
    if (core.noteFailure) throw core.noteFailure
    return core.note
  },
  openFiles: async () => {
    if (core.filesFailure) throw core.filesFailure
    return core.files
  },
}))

// Links by path, with where they lead; every other path is a file.
vi.mock('./folders/disk.js', () => ({
  diskStat: async (path) => (Object.hasOwn(core.links, path)
    ? { is_file: false, is_dir: false, is_symlink: true, target: core.links[path] }
    : { is_file: true, is_dir: false, is_symlink: false }),
}))

const { appStart } = await import('./app_start.js')

const quiet = () => ({ errors: [], error(...args) { this.errors.push(args[0]) } })

beforeEach(() => {
  Object.assign(core, { note: '', files: [], noteFailure: undefined, filesFailure: undefined, links: {} })
})

describe('what a window shows', () => {
  it.each([
    ['Video', [], 'Video'],
    ['Video', ['/p/a.jpg'], 'Video'],
    ['', ['/v/clip.mp4'], 'Video'],
    ['', ['/v/CLIP.MKV', '/p/a.jpg'], 'Video'],
    ['', ['/p/a.jpg', '/v/clip.mp4'], 'Browse'],
    ['', ['/m/song.mp3'], 'Browse'],
    ['', ['/p/noextension'], 'Browse'],
    ['', [], 'Browse'],
    ['video', ['/p/a.jpg'], 'Browse'],
  ])('the note %j and the files %j give %s', async (note, files, mode) => {
    Object.assign(core, { note, files })
    expect((await appStart(quiet())).mode).toBe(mode)
  })

  it('passes the opened files on in page form', async () => {
    core.files = ['C:\\p\\a.jpg', '/home/u/odd\\name.png']
    expect((await appStart(quiet())).opened).toEqual(['C:/p/a.jpg', '/home/u/odd\\name.png'])
  })

  it('passes a link on as the file it leads to, and one that leads nowhere as itself', async () => {
    core.files = ['/p/link_to_green.png', '/l/gone.png', '/p/a_red.png', '/v/link.mkv']
    core.links = { '/p/link_to_green.png': '/p/b_green.png', '/l/gone.png': '', '/v/link.mkv': '/v/clip.mp4' }
    expect((await appStart(quiet())).opened).toEqual(['/p/b_green.png', '/l/gone.png', '/p/a_red.png', '/v/clip.mp4'])
    core.files = ['/v/link.mkv']
    expect(await appStart(quiet())).toEqual({ mode: 'Video', opened: ['/v/clip.mp4'] })
  })

  it('starts a browsing window with nothing opened when the core will not say, telling the console', async () => {
    core.noteFailure = 'window_note: no'
    core.filesFailure = 'open_files: no'
    const console = quiet()
    expect(await appStart(console)).toEqual({ mode: 'Browse', opened: [] })
    expect(console.errors).toEqual(['app: asking what this window was made for', 'app: asking what this window was opened with'])
  })
})
