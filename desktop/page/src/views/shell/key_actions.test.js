// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeWindow } from './testdata/fake_window.js'
import { fakeViews, partHost, settle } from './testdata/part_host.js'

const lines = vi.hoisted(() => [])
vi.mock('../../lib/log.js', async (importOriginal) => {
  const real = await importOriginal()
  return { ...real, logFailure: (context, failure) => lines.push(real.failureText(context, failure)) }
})

const { keyActionsPart } = await import('./key_actions.js')
const { gammaValue } = await import('../../images/gamma.js')
const { settingsStore } = await import('../../lib/settings.js')

let order
let fake
let views
let shell

function makeShell(view) {
  views = fakeViews(order, { Sheet: ['onKey'], Diamond: ['onKey'] })
  shell = partHost(keyActionsPart, {
    order,
    views: { ...views, Table: views.Diamond },
    standIns: { closeWindow: () => undefined, toggleInventory: () => undefined },
  })
  Object.assign(shell.state, { view, fullscreen: view === 'Table' })
  return shell
}

const press = (key, extra = {}) => shell.onKeyDown(new KeyboardEvent('keydown', { key, ...extra }))

beforeEach(() => {
  order = []
  lines.length = 0
  fake = fakeWindow(order)
  window.vamu = fake.vamu
  gammaValue.value = 1
  settingsStore.hud.help = false
})

afterEach(() => {
  gammaValue.value = 1
})

describe('the keys the shell takes', () => {
  it.each([
    ['Escape on the table closes the window', 'Table', 'Escape', {}, ['closeWindow']],
    ['Backspace on the table closes the window', 'Table', 'Backspace', {}, ['closeWindow']],
    ['a repeated Escape does not', 'Table', 'Escape', { repeat: true }, []],
    ['t on the sheet shows the inventory', 'Sheet', 't', {}, ['toggleInventory']],
    ['t on the table is the table\'s', 'Table', 't', {}, ['Diamond.onKey']],
    ['v opens a video window', 'Sheet', 'v', {}, ['window_new']],
    ['Alt+v is nobody\'s', 'Sheet', 'v', { altKey: true }, []],
    ['Escape on the sheet is the sheet\'s', 'Sheet', 'Escape', {}, ['Sheet.onKey']],
    ['Ctrl+h is the view\'s', 'Sheet', 'h', { ctrlKey: true }, ['Sheet.onKey']],
  ])('%s', async (_, view, key, extra, asked) => {
    makeShell(view)
    press(key, extra)
    await settle()
    expect(order).toEqual(asked)
  })

  it('hands the view the key event itself', async () => {
    makeShell('Sheet')
    const event = new KeyboardEvent('keydown', { key: 'ArrowRight' })
    expect(shell.onKeyDown(event)).toBe('view')
    await settle()
    expect(views.Sheet.onKey).toHaveBeenCalledWith(event)
  })

  it('turns help on and off at once and writes it to the settings', () => {
    makeShell('Sheet')
    press('h')
    expect(shell.state.help).toBe(true)
    expect(settingsStore.hud.help).toBe(true)
    press('h')
    expect(shell.state.help).toBe(false)
    expect(settingsStore.hud.help).toBe(false)
  })

  it('steps the gamma by the step the settings name', async () => {
    makeShell('Table')
    settingsStore.gamma.step = 0.5
    press('+', { shiftKey: true })
    await settle()
    expect(gammaValue.value).toBe(1.5)
    press('-', { shiftKey: true })
    press('_')
    await settle()
    expect(gammaValue.value).toBe(0.5)
  })

  it('logs a view that fails on a key', async () => {
    makeShell('Sheet')
    views.Sheet.onKey.mockRejectedValue('onKey: refused')
    press('x')
    await settle()
    expect(lines).toEqual(['shell: handling a window event: onKey: refused'])
  })
})

describe('a text field', () => {
  it('keeps every key, and Escape only takes the focus out of it', async () => {
    makeShell('Table')
    const field = document.createElement('input')
    document.body.append(field)
    field.addEventListener('keydown', shell.onKeyDown)
    field.focus()
    for (const key of ['h', 'v', 'Backspace']) field.dispatchEvent(new KeyboardEvent('keydown', { key }))
    expect(document.activeElement).toBe(field)
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await settle()
    expect(document.activeElement).not.toBe(field)
    expect(order).toEqual([])
    expect(shell.state.help).toBe(false)
    field.remove()
  })

  it('alone gets the page\'s own context menu', () => {
    makeShell('Sheet')
    const menuOver = (element) => {
      const event = new MouseEvent('contextmenu', { cancelable: true })
      element.addEventListener('contextmenu', shell.onContextMenu)
      element.dispatchEvent(event)
      return !event.defaultPrevented
    }
    expect(menuOver(document.createElement('textarea'))).toBe(true)
    expect(menuOver(document.createElement('div'))).toBe(false)
    const box = document.createElement('input')
    box.type = 'checkbox'
    expect(menuOver(box)).toBe(false)
  })
})
