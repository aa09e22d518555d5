// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeWindow, inOrder } from './testdata/fake_window.js'
import { fakeViews, partHost } from './testdata/part_host.js'

const lines = vi.hoisted(() => [])
vi.mock('../../lib/log.js', async (importOriginal) => {
  const real = await importOriginal()
  return { ...real, logFailure: (context, failure) => lines.push(real.failureText(context, failure)) }
})

const { fullscreenPart, fullscreenWait } = await import('./fullscreen.js')

let order
let fake
let shell

function makeShell(given = {}) {
  const views = fakeViews(order, { Sheet: ['onResize'] })
  shell = partHost(fullscreenPart, { order, views, ...given })
  shell.state.view = 'Sheet'
  return shell
}

beforeEach(() => {
  order = []
  lines.length = 0
  fake = fakeWindow(order)
  window.vamu = fake.vamu
})

afterEach(() => {
  shell?.releaseResizeWaiters()
  vi.useRealTimers()
})

describe('full screen behind the curtain', () => {
  it('raises the curtain for two frames, changes, and drops it a frame after the resize', async () => {
    makeShell()
    fake.answers.window_fullscreen_enter = () => shell.onPageResize()
    fake.answers.window_fullscreen_leave = () => shell.onPageResize()
    const curtains = []
    const entering = shell.viewFullscreen()
    curtains.push(shell.state.curtain)
    await entering
    expect(curtains).toEqual([true])
    expect(shell.state).toMatchObject({ fullscreen: true, curtain: false })
    expect(inOrder(order, ['frame', 'frame', 'window_fullscreen_enter', 'Sheet.onResize', 'webview.set_focus', 'frame']))
      .toBe(true)
    order.length = 0
    await shell.viewFullscreen(false)
    expect(shell.state.fullscreen).toBe(false)
    expect(order).toContain('window_fullscreen_leave')
  })

  it('does nothing for a request the window already meets', async () => {
    makeShell()
    await shell.viewFullscreen(false)
    await shell.setFullscreen(false)
    expect(order).toEqual([])
    expect(shell.state.curtain).toBe(false)
  })

  it('drops the curtain also when the change fails', async () => {
    makeShell()
    await expect(shell.withCurtain(async () => {
      throw new Error('no change')
    })).rejects.toThrow('no change')
    expect(shell.state.curtain).toBe(false)
    expect(order).toEqual(['frame', 'frame', 'frame'])
  })

  it('a page resize releases a change that waits for it, and the view hears of the resize', async () => {
    makeShell()
    vi.useFakeTimers()
    let done = false
    const entering = shell.setFullscreen(true).then(() => {
      done = true
    })
    await vi.advanceTimersByTimeAsync(fullscreenWait / 2)
    expect(done).toBe(false)
    shell.onPageResize()
    await vi.advanceTimersByTimeAsync(0)
    await entering
    expect(done).toBe(true)
    expect(order).toContain('Sheet.onResize')
  })

  it('the shell\'s stop releases a change that waits', async () => {
    makeShell()
    const entering = shell.setFullscreen(true)
    shell.releaseResizeWaiters()
    await entering
    expect(shell.state.fullscreen).toBe(true)
  })

  it('keeps the flag and gives the page the focus when the window refuses the change', async () => {
    makeShell()
    fake.answers.window_fullscreen_enter = () => {
      shell.onPageResize()
      throw 'window_fullscreen_enter: refused'
    }
    await shell.setFullscreen(true)
    expect(shell.state.fullscreen).toBe(true)
    expect(order).toContain('webview.set_focus')
    expect(lines).toEqual(['shell: handling a window event: window_fullscreen_enter: refused'])
  })

  it.each([
    ['the Mac, a window already in full screen', 'mac', true, false],
    ['the Mac, a window not in full screen', 'mac', false, true],
    ['Linux, whatever the window says', 'linux', true, true],
  ])('on %s, entering asks the window: %s', async (_, platform, already, enters) => {
    makeShell({ platform })
    fake.answers['window.states'] = { visible: true, minimized: false, maximized: false, fullscreen: already }
    fake.answers.window_fullscreen_enter = () => shell.onPageResize()
    await shell.setFullscreen(true)
    expect(order.includes('window_fullscreen_enter')).toBe(enters)
    expect(shell.state.fullscreen).toBe(enters)
  })
})
