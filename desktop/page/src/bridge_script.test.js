// The page side of the bridge, as the window module runs it in every page
// before the page's own scripts: read from the header that carries it.
import { readFileSync } from 'node:fs'
import { Window } from 'happy-dom'
import { afterEach, describe, expect, it, vi } from 'vitest'

const header = readFileSync(new URL('../../core/shell/web/page_bridge/bridge_script.h', import.meta.url), 'utf8')
const script = header.slice(header.indexOf('R"js(') + 'R"js('.length, header.indexOf(')js"'))

// A fresh page with the bridge in it: its window, its `vamu`, and the
// function the window module delivers events through.
function page() {
  const win = new Window()
  win.document.body.innerHTML = '<input id="field"><div id="sheet" tabindex="0"></div>'
  const install = new Function('window', 'document', 'KeyboardEvent', `return (${script})`)(win, win.document, win.KeyboardEvent)
  const deliver = install({ invoke: async () => null }, 'window-1')
  return { win, vamu: win.vamu, deliver, send: (event, payload) => deliver(event, JSON.stringify(payload)) }
}

const press = (win, at, key, options = {}) =>
  win.document.getElementById(at).dispatchEvent(new win.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...options }))

afterEach(() => vi.restoreAllMocks())

describe('events before the page listens', () => {
  it('are held until the page listens, then delivered in the order they came', () => {
    const { vamu, send } = page()
    const heard = []
    send('menu', 'menu-settings')
    send('window:drop', { paths: ['/p/a.jpg'] })
    vamu.listen('menu', (id) => heard.push(`menu ${id}`))
    send('menu', 'menu-about') // after one of its name that waits: it waits too
    vamu.listen('window:drop', ({ paths }) => heard.push(`drop ${paths[0]}`))
    expect(heard).toEqual([])
    vamu.listening()
    expect(heard).toEqual(['menu menu-settings', 'drop /p/a.jpg', 'menu menu-about'])
    send('menu', 'menu-help')
    expect(heard.at(-1)).toBe('menu menu-help')
  })

  it('go at once to a listener that is already there, with nothing of their name waiting', () => {
    const { vamu, send } = page()
    const heard = []
    vamu.listen('log:hand-down', () => heard.push('asked'))
    send('log:hand-down', {})
    expect(heard).toEqual(['asked'])
  })

  it('that nobody listens for even then are dropped, not held for a later listener', () => {
    const { vamu, send } = page()
    const heard = []
    send('video-mouse', { kind: 'move', x: 1, y: 2 })
    vamu.listening()
    send('video-mouse', { kind: 'move', x: 3, y: 4 })
    vamu.listen('video-mouse', ({ x }) => heard.push(x))
    send('video-mouse', { kind: 'move', x: 5, y: 6 })
    expect(heard).toEqual([5])
  })

  it('are held up to a bound; past it they go as they would without a hold, and the console says so once', () => {
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {})
    const { win, vamu, send } = page()
    const heard = []
    for (let i = 0; i < 300; i += 1) send('menu', `item-${i}`)
    vamu.listen('menu', (id) => heard.push(id))
    send('menu', 'late')
    expect(heard).toEqual(['late'])
    // Keys are no longer taken either.
    const keys = []
    win.addEventListener('keydown', (event) => keys.push(event.key))
    press(win, 'sheet', 's')
    expect(keys).toEqual(['s'])
    vamu.listening()
    expect(heard).toHaveLength(257)
    expect(heard.slice(0, 3)).toEqual(['late', 'item-0', 'item-1'])
    expect(heard.at(-1)).toBe('item-255')
    expect(console).toHaveBeenCalledTimes(1)
  })
})

describe('keys before the page listens', () => {
  it('reach the page once it listens, in order, at the element they were pressed at, with their modifiers', () => {
    const { win, vamu } = page()
    const keys = []
    const sheetKeys = []
    win.addEventListener('keydown', (event) => keys.push([event.key, event.target.id, event.shiftKey]))
    win.document.getElementById('sheet').addEventListener('keydown', (event) => sheetKeys.push(event.key))
    press(win, 'sheet', 's')
    press(win, 'field', 'A', { shiftKey: true })
    expect(keys).toEqual([])
    expect(sheetKeys).toEqual([])
    vamu.listening()
    expect(keys).toEqual([['s', 'sheet', false], ['A', 'field', true]])
    expect(sheetKeys).toEqual(['s'])
    press(win, 'sheet', 'h')
    expect(keys.at(-1)).toEqual(['h', 'sheet', false])
    expect(keys).toHaveLength(3) // once each: the hold is gone
  })

  it('pressed at an element that went meanwhile reach the page at the focused element', () => {
    const { win, vamu } = page()
    const keys = []
    win.addEventListener('keydown', (event) => keys.push([event.key, event.target.id || event.target.nodeName]))
    press(win, 'field', 'Escape')
    win.document.getElementById('field').remove()
    vamu.listening()
    expect(keys).toEqual([['Escape', 'BODY']])
  })

  it('wait in line with the events that came among them', () => {
    const { win, vamu, send } = page()
    const heard = []
    win.addEventListener('keydown', (event) => heard.push(`key ${event.key}`))
    vamu.listen('window:drop', ({ paths }) => heard.push(`drop ${paths[0]}`))
    press(win, 'sheet', 'a')
    send('window:focus', { focused: true })
    vamu.listen('window:focus', () => heard.push('focus'))
    vamu.listening()
    vamu.listening()
    expect(heard).toEqual(['key a', 'focus'])
  })
})
