import { beforeEach, describe, expect, it, vi } from 'vitest'
import { treeDisk } from './testdata/tree_disk.js'

const core = vi.hoisted(() => ({ disk: undefined }))
vi.mock('../bridge.js', () => ({
  invoke: (name, args) => core.disk.invoke(name, args),
  homeFolder: async () => '/home/ada',
  windowLabel: () => 'window-1',
}))

const logged = vi.hoisted(() => [])
vi.mock('../lib/log.js', async (importOriginal) => ({
  ...(await importOriginal()),
  logLine: (text) => logged.push(text),
  logFailure: (context, failure) => logged.push(`${context}: ${failure}`),
}))

let model
let listing
let settings
beforeEach(async () => {
  logged.length = 0
  vi.resetModules()
  model = await import('./model.js')
  listing = await import('./listing.js')
  settings = await import('../lib/settings.js')
  core.disk = treeDisk({
    files: ['/p/page9.jpg', '/p/page10.jpg', '/p/Zed.PNG', '/p/a.jpg', '/p/.hidden.jpg', '/p/notes.txt', '/p/scan.tif',
      '/p/odd\\name.jpeg', '/p/README', '/q/only.gif'],
    folders: ['/p/sub.jpg', '/empty'],
  })
})

describe('the folder model', () => {
  it('opens a picture\'s folder in code-unit order with the picture on the table', async () => {
    await model.openImage('/p/page9.jpg')
    expect(model.currentFolder.value).toBe('/p')
    expect(model.folderImages.value).toEqual(['/p/Zed.PNG', '/p/a.jpg', '/p/odd\\name.jpeg', '/p/page10.jpg', '/p/page9.jpg'])
    expect(model.currentImage.value).toBe('/p/page9.jpg')
    expect(model.currentIndex()).toBe(4)
    expect(model.imageEntry('/p/odd\\name.jpeg')).toMatchObject({ name: 'odd\\name.jpeg', extension: '.jpeg', mime: 'image/jpeg' })
    expect(model.imageEntry('/p/notes.txt')).toBe(false)
  })

  it('takes the folder\'s first picture when the opened file is not among them', async () => {
    await model.openImage('/p/notes.txt')
    expect(model.currentImage.value).toBe('/p/Zed.PNG')
    await model.openImage('/empty/gone.jpg')
    expect([model.currentFolder.value, model.folderImages.value, model.currentImage.value]).toEqual(['/empty', [], ''])
    expect(model.currentIndex()).toBe(-1)
  })

  it('opens a folder at its first picture', async () => {
    await model.openFolder('/q')
    expect([model.currentFolder.value, model.currentImage.value]).toEqual(['/q', '/q/only.gif'])
    model.setCurrentImage('')
    expect(model.currentIndex()).toBe(-1)
  })

  it.each([
    ['openImage', '', 'opened a path that is not one: '],
    ['openImage', ' \t', 'opened a path that is not one:  \t'],
    ['openImage', 7, 'opened a path that is not one: 7'],
    ['openFolder', undefined, 'opened a folder that is not one: undefined'],
    ['openFolder', null, 'opened a folder that is not one: null'],
  ])('%s refuses %j', async (operation, value, message) => {
    await expect(model[operation](value)).rejects.toThrow(message)
    expect(core.disk.calls).toEqual([])
  })

  it('passes a listing failure on and keeps what it had', async () => {
    await model.openImage('/p/a.jpg')
    await expect(model.openFolder('/gone')).rejects.toBe('No such file or directory (os error 2)')
    expect([model.currentFolder.value, model.currentImage.value, model.folderImages.value.length]).toEqual(['/p', '/p/a.jpg', 5])
    expect(model.imageEntry('/p/a.jpg')).not.toBe(false)
  })

  it('uses Alphabet for a sort it does not know, and records the sort in use', async () => {
    await model.openFolder('/p')
    settings.settingsStore.sort.order = 'Newest'
    model.applySort('Newest')
    expect(logged).toEqual(['settings: no sort named Newest, using Alphabet instead'])
    expect(settings.settingsStore.sort.order).toBe('Alphabet')
    expect(model.folderImages.value[0]).toBe('/p/Zed.PNG')
    logged.length = 0
    model.applySort('Alphabet')
    expect(logged).toEqual([])
  })
})

describe('the listing functions', () => {
  it('keep only the pictures this platform shows, named by their last dot', async () => {
    const names = (await listing.listImages('/p')).map((entry) => [entry.name, entry.path, entry.extension, entry.mime])
    expect(names.sort()).toEqual([
      ['Zed.PNG', '/p/Zed.PNG', '.png', 'image/png'],
      ['a.jpg', '/p/a.jpg', '.jpg', 'image/jpeg'],
      ['odd\\name.jpeg', '/p/odd\\name.jpeg', '.jpeg', 'image/jpeg'],
      ['page10.jpg', '/p/page10.jpg', '.jpg', 'image/jpeg'],
      ['page9.jpg', '/p/page9.jpg', '.jpg', 'image/jpeg'],
    ])
  })

  it('leave out links and folders, whatever their names', async () => {
    const entry = (name, kind) => ({ name, is_file: kind === 'file', is_dir: kind === 'dir', is_symlink: kind === 'link', size: 1, mtime: 2 })
    core.disk = { invoke: async () => [entry('link.jpg', 'link'), entry('dir.png', 'dir'), entry('real.webp', 'file')] }
    expect(await listing.listImages('/r')).toEqual([
      { name: 'real.webp', is_file: true, is_dir: false, is_symlink: false, size: 1, mtime: 2, path: '/r/real.webp', extension: '.webp', mime: 'image/webp' },
    ])
  })

  it.each([
    ['a.JPG', '.jpg'],
    ['archive.tar.gz', '.gz'],
    ['README', ''],
    ['.profile', ''],
    ['.x.jpg', '.jpg'],
    ['ends.', '.'],
  ])('gives %s the extension %j', (name, extension) => {
    expect(listing.nameExtension(name)).toBe(extension)
  })

  it('join paths the POSIX way, keeping a backslash in a name', async () => {
    expect(await listing.peekFolder('/p/')).toEqual({ images: 5, folders: ['/p/sub.jpg'] })
    expect(core.disk.calls.at(-1).extensions).toEqual(['.bmp', '.dib', '.gif', '.jpg', '.jpeg', '.jpe', '.jfif', '.png', '.svg', '.webp'])
    expect((await listing.listImages('/p/')).map((entry) => entry.path)).toContain('/p/odd\\name.jpeg')
  })

  it('give a file\'s place in its folder, 0 when it is not there', async () => {
    expect(await listing.folderIndex('/p/page10.jpg')).toEqual({
      paths: ['/p/Zed.PNG', '/p/a.jpg', '/p/odd\\name.jpeg', '/p/page10.jpg', '/p/page9.jpg'], index: 3,
    })
    expect((await listing.folderIndex('/p/notes.txt')).index).toBe(0)
  })

  it('hand the search\'s answer on under the page\'s names', async () => {
    const found = await listing.findFolders('/', true, 10, 1000)
    expect(found).toEqual({
      folders: [{ folder: '/p', images: 5 }, { folder: '/q', images: 1 }],
      stopped: '', done: true, examined: 5, refused: 0,
    })
  })

  it('time a load from the disk through the data address to the decode', async () => {
    core.disk = { invoke: async (name, args) => (name === 'disk_read' && args.path === '/p/a.jpg' ? new Uint8Array([1, 2, 3]).buffer : undefined) }
    vi.stubGlobal('FileReader', class {
      readAsDataURL(blob) {
        blob.arrayBuffer().then((bytes) => {
          this.result = `data:${blob.type};base64,${Buffer.from(bytes).toString('base64')}`
          this.onload()
        })
      }
    })
    const stamps = [100, 110.4, 112.6, 120]
    const clock = vi.spyOn(performance, 'now').mockImplementation(() => stamps.shift())
    const image = { naturalWidth: 640, naturalHeight: 480, decode: async () => {} }
    const timed = await listing.loadTimed(image, '/p/a.jpg')
    clock.mockRestore()
    vi.unstubAllGlobals()
    expect(image.src).toBe('data:image/png;base64,AQID')
    expect(timed).toEqual({
      path: '/p/a.jpg', size: 3, address: 'data:image/png;base64,AQID', natural: { x: 640, y: 480 },
      requested: 100, read: 110.4, converted: 112.6, rendered: 120, note: '10ms disk + 2ms memory + 7ms render',
    })
  })

  it('make the placeholder picture a dashed 300 by 300 frame with a cross', () => {
    const prefix = 'data:image/svg+xml;base64,'
    expect(listing.placeholderPicture.startsWith(prefix)).toBe(true)
    const svg = Buffer.from(listing.placeholderPicture.slice(prefix.length), 'base64').toString('utf8')
    expect(svg).toContain('width="300" height="300"')
    expect(svg).toContain('<rect width="300" height="300" fill="none" stroke="#444" stroke-width="1" stroke-dasharray="2,1"/>')
    expect(svg).toContain('M140 140L160 160M160 140L140 160')
  })
})
