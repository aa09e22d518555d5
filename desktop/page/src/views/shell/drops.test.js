// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { fakeWindow } from './testdata/fake_window.js'
import { fakeViews, partHost, settle } from './testdata/part_host.js'
import { dropsPart, isPlayable } from './drops.js'
import { currentFolder, currentImage } from '../../folders/model.js'

let order
let fake
let views
let shell

function makeShell(view) {
  views = fakeViews(order, {
    Sheet: ['onDrop', 'folderOpen'], Diamond: ['onDrop'], Settings: ['onDrop'], Audio: ['onDrop'],
  })
  views.Audio.started = Promise.resolve()
  shell = partHost(dropsPart, {
    order,
    views: { ...views, Table: views.Diamond },
    standIns: {
      showView: (target) => {
        order.push(`show ${target}`)
        shell.state.view = target
      },
    },
  })
  shell.state.view = view
  return shell
}

beforeEach(() => {
  order = []
  fake = fakeWindow(order)
  window.vamu = fake.vamu
})

afterEach(() => {
  currentFolder.value = ''
  currentImage.value = ''
})

const shown = () => order.filter((name) => name.startsWith('show ') || /^[A-Z]\w*\.\w+$/.test(name))

describe('a dropped path', () => {
  it.each([
    ['a song on the table goes by the sheet to the player', 'Table', '/m/a.mp3', ['show Sheet', 'show Audio', 'Audio.onDrop']],
    ['a video on the sheet goes to the player', 'Sheet', '/m/a.mp4', ['show Audio', 'Audio.onDrop']],
    ['a song on the player stays there', 'Audio', '/m/a.mp3', ['Audio.onDrop']],
    ['a picture on the settings goes to the sheet', 'Settings', '/p/a.jpg', ['show Sheet', 'Sheet.onDrop']],
    ['a picture on the table stays on the table', 'Table', '/p/a.jpg', ['Diamond.onDrop']],
    ['a picture on the player goes to the player', 'Audio', '/p/a.jpg', ['Audio.onDrop']],
  ])('%s', async (_, view, path, asked) => {
    makeShell(view)
    await shell.dropPath(path)
    expect(shown()).toEqual(asked)
  })

  // A folder dropped on the table once opened the folder around it: the
  // window stayed on the old picture, titled with neither.
  it.each([
    ['on the table opens on the sheet', 'Table', { is_dir: true }, ['Sheet.folderOpen', 'show Sheet']],
    ['on the sheet goes to the sheet', 'Sheet', { is_dir: true }, ['Sheet.onDrop']],
    ['on the settings goes by the sheet', 'Settings', { is_dir: true }, ['show Sheet', 'Sheet.onDrop']],
    ['that cannot be looked at goes to the table', 'Table', () => {
      throw 'Permission denied (os error 13)'
    }, ['Diamond.onDrop']],
  ])('a folder %s', async (_, view, stat, asked) => {
    makeShell(view)
    fake.answers.disk_stat = stat
    await shell.dropPath('/p/holiday')
    expect(shown()).toEqual(asked)
    for (const called of [views.Sheet.folderOpen, views.Sheet.onDrop, views.Diamond.onDrop]) {
      for (const args of called.mock.calls) expect(args).toEqual(['/p/holiday'])
    }
  })

  it('reaches the player only once it has started', async () => {
    makeShell('Sheet')
    let begin
    views.Audio.started = new Promise((resolve) => {
      begin = resolve
    })
    const dropping = shell.dropPath('/m/a.mp3')
    await settle()
    expect(views.Audio.onDrop).not.toHaveBeenCalled()
    begin()
    await dropping
    expect(views.Audio.onDrop).toHaveBeenCalledWith('/m/a.mp3')
  })

  it('takes the first path of a drop with any, from the window or a video window', async () => {
    makeShell('Sheet')
    shell.dropped([])
    shell.dropped(undefined)
    shell.dropped(['/p/b.jpg', '/p/c.jpg'])
    await settle()
    expect(views.Sheet.onDrop.mock.calls).toEqual([['/p/b.jpg']])
  })
})

describe('a path opened', () => {
  it('opens a folder on the sheet', async () => {
    makeShell('Settings')
    fake.answers.disk_stat = { is_dir: true }
    await shell.openPath('/p/photos')
    expect(shown()).toEqual(['Sheet.folderOpen', 'show Sheet'])
  })

  it('hands a file to the table on screen', async () => {
    makeShell('Table')
    await shell.openPath('/p/a.jpg')
    expect(shown()).toEqual(['Diamond.onDrop'])
  })

  it.each([
    ['a picture of its folder shows on the table', '/p/a.jpg', 'Table'],
    ['any other file leaves the sheet on its folder', '/p/notes.txt', 'Sheet'],
  ])('elsewhere, %s', async (_, path, view) => {
    makeShell('Settings')
    views.Sheet.onDrop.mockImplementation(async (dropped) => {
      if (dropped.endsWith('.jpg')) currentImage.value = dropped
    })
    await shell.openPath(path)
    expect(shown()).toEqual([`show ${view}`])
    expect(views.Sheet.onDrop).toHaveBeenCalledWith(path)
  })
})

describe('the open box', () => {
  it('starts in the current folder, and a box closed without a choice opens nothing', async () => {
    makeShell('Sheet')
    currentFolder.value = '/p/holiday'
    await shell.openDialog({ either: true })
    expect(fake.argumentsOf('dialog_open')[0]).toMatchObject({ either: true, start: '/p/holiday' })
    expect(order).not.toContain('disk_stat')
  })
})

describe('what the player takes', () => {
  it.each([
    ['/m/a.mp3', true],
    ['/m/a.MP4', true],
    ['/p/a.jpg', false],
    [undefined, false],
  ])('%s: %s', (path, playable) => {
    expect(isPlayable(path, 'linux')).toBe(playable)
  })
})
