// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeWindow } from './testdata/fake_window.js'
import { fakeViews, partHost, settle } from './testdata/part_host.js'

const lines = vi.hoisted(() => [])
vi.mock('../../lib/log.js', async (importOriginal) => {
  const real = await importOriginal()
  return { ...real, logFailure: (context, failure) => lines.push(real.failureText(context, failure)) }
})

const { menusPart } = await import('./menus.js')

let order
let fake
let shell
let page

// A page whose document has the focus or not and an active element.
function fakePage() {
  const document = { hasFocus: () => page.focused, activeElement: null, getSelection: () => null }
  return { focused: true, document }
}

function makeShell() {
  page = fakePage()
  shell = partHost(menusPart, {
    order,
    page,
    views: fakeViews(order, { Settings: ['showAbout'] }),
    standIns: { openDialog: () => undefined, viewItem: () => undefined, showView: () => undefined },
  })
  shell.state.view = 'Sheet'
  return shell
}

const enabled = () => fake.argumentsOf('menu_enable').map(({ item, enabled: on }) => `${item} ${on}`)

beforeEach(() => {
  order = []
  lines.length = 0
  fake = fakeWindow(order)
  window.vamu = fake.vamu
})

describe('menu choices', () => {
  it.each([
    ['menu-open', ['openDialog'], () => expect(shell.openDialog).toHaveBeenCalledWith({ either: true })],
    ['menu-fullscreen', ['viewItem'], () => {}],
    ['menu-about', ['showView', 'Settings.showAbout'], () => expect(shell.showView).toHaveBeenCalledWith('Settings')],
    ['menu-settings', ['showView'], () => expect(shell.showView).toHaveBeenCalledWith('Settings')],
    ['menu-help', ['process_open'], () => expect(fake.argumentsOf('process_open')).toEqual([{ target: 'https://vamu.app/help' }])],
    ['menu-quit', [], () => {}],
  ])('%s does what its item says', async (id, asked, check) => {
    makeShell()
    await shell.menuChoice(id)
    expect(order).toEqual(asked)
    check()
  })
})

describe('the View item title', () => {
  it.each([
    ['Sheet', 'Diamond', 'Show Light Table'],
    ['Table', 'Diamond', 'Show Contact Sheet'],
    ['Table', 'Preview', 'Show Light Table'],
  ])('in %s with %s says %s', async (view, table, text) => {
    makeShell()
    Object.assign(shell.state, { view, table })
    await shell.sendViewItemTitle()
    expect(fake.argumentsOf('menu_text')).toEqual([{ id: 'menu-fullscreen', text }])
  })
})

describe('the Edit items', () => {
  it('sends only the items that changed, and all of them again when the window gains the focus', async () => {
    makeShell()
    await shell.lightEdit()
    expect(enabled()).toEqual(['Undo false', 'Redo false', 'Paste false', 'Select All false', 'Cut false', 'Copy false'])
    await shell.lightEdit()
    expect(enabled()).toHaveLength(6)

    page.document.activeElement = { tagName: 'INPUT', type: 'text', selectionStart: 0, selectionEnd: 3 }
    await shell.lightEdit()
    expect(enabled().slice(6)).toEqual(['Undo true', 'Redo true', 'Paste true', 'Select All true', 'Cut true', 'Copy true'])

    order.length = 0
    await shell.menusFocused()
    expect(order).toEqual(['menu_text', ...Array(6).fill('menu_enable')])
  })

  it('lights them on a focus or selection change only while the document has the focus', async () => {
    makeShell()
    page.focused = false
    shell.onEditChange()
    await settle()
    expect(enabled()).toEqual([])
    page.focused = true
    shell.onEditChange()
    await settle()
    expect(enabled()).toHaveLength(6)
  })

  // The memory takes an item before it is sent, so a refused one is not
  // sent again until it changes.
  it('logs a refused item and sends the ones it had not reached next time', async () => {
    makeShell()
    fake.answers.menu_enable = () => {
      throw 'menu_enable: refused'
    }
    await shell.lightEdit()
    expect(lines).toEqual(['shell: lighting the Edit menu: menu_enable: refused'])
    fake.answers.menu_enable = null
    await shell.lightEdit()
    expect(enabled()).toEqual(['Undo false', 'Redo false', 'Paste false', 'Select All false', 'Cut false', 'Copy false'])
  })
})
