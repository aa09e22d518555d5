// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { fakeWindow } from './testdata/fake_window.js'
import { partHost, settle } from './testdata/part_host.js'
import { followPart } from './follow.js'
import { currentFolder, currentImage } from '../../folders/model.js'
import { pagerPage } from '../../folders/pager.js'

let order
let fake
let shell

function makeShell() {
  shell = partHost(followPart, { order, standIns: { sendViewItemTitle: () => undefined } })
  Object.assign(shell.state, { view: 'Sheet', table: 'Diamond' })
  shell.follow()
  return shell
}

beforeEach(() => {
  order = []
  fake = fakeWindow(order)
  window.vamu = fake.vamu
})

afterEach(() => {
  for (const stop of shell.stops.splice(0)) stop()
  pagerPage.value = []
  currentFolder.value = ''
  currentImage.value = ''
})

const changed = async () => {
  await nextTick()
  await settle()
}

describe('what follows the view', () => {
  it('titles the window at once and again for each new picture or view', async () => {
    makeShell()
    await settle()
    currentFolder.value = '/p/a'
    currentImage.value = '/p/a/1.jpg'
    await changed()
    shell.state.view = 'Table'
    await changed()
    const titles = fake.argumentsOf('window.set_title').map(({ title }) => title)
    expect(titles).toHaveLength(3)
    expect(new Set(titles).size).toBe(3)
    expect(titles[2]).toContain('1.jpg')
  })

  it('blocks touch on the table only', async () => {
    makeShell()
    shell.state.view = 'Table'
    await changed()
    shell.state.view = 'Settings'
    await changed()
    expect(fake.argumentsOf('touch_block')).toEqual([{ on: false }, { on: true }, { on: false }])
  })

  it('titles the View item at once and for each new view or table', async () => {
    makeShell()
    shell.state.table = 'Comic'
    await changed()
    shell.state.view = 'Table'
    await changed()
    expect(shell.sendViewItemTitle).toHaveBeenCalledTimes(3)
  })

  it('keeps the window\'s place once the sheet shows a page, and no longer once the shell stops', async () => {
    makeShell()
    currentFolder.value = '/p/a'
    await changed()
    expect(fake.argumentsOf('page.keep_place')).toEqual([])
    pagerPage.value = [{ folder: '/p/a', index: 0, first: 1, total: 3, files: [] }]
    await changed()
    expect(fake.argumentsOf('page.keep_place')).toEqual([
      { place: { folder: '/p/a', image: '', page: { folder: '/p/a', index: 0 } } },
    ])
    // A sheet that leaves its page keeps the place it had.
    pagerPage.value = []
    await changed()
    expect(fake.argumentsOf('page.keep_place')).toHaveLength(1)
    pagerPage.value = [{ folder: '/p/a', index: 0, first: 1, total: 3, files: [] }]
    await changed()
    for (const stop of shell.stops.splice(0)) stop()
    currentImage.value = '/p/a/2.jpg'
    shell.state.view = 'Table'
    await changed()
    expect(fake.argumentsOf('page.keep_place')).toHaveLength(2)
    expect(fake.argumentsOf('touch_block')).toHaveLength(1)
  })
})
