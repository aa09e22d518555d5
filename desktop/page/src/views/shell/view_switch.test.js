// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest'
import { fakeViews, partHost } from './testdata/part_host.js'
import { viewSwitchPart } from './view_switch.js'
import { settingsStore } from '../../lib/settings.js'

let order
let views
let shell

// Full screen, the curtain and the preview stood in for: each notes itself
// and does what the part relies on.
function makeShell(state = {}) {
  views = fakeViews(order, { Sheet: ['start'], Settings: ['start'], Diamond: ['start'], Inventory: [] })
  shell = partHost(viewSwitchPart, {
    order,
    views: { ...views, get Table() { return views[shell.state.table] } },
    standIns: {
      withCurtain: async (change) => {
        await change()
        order.push('curtain down')
      },
      setFullscreen: async (on) => {
        shell.state.fullscreen = on
        order.push(`full screen ${on}`)
      },
      leaveExpanded: async (target) => {
        shell.state.expanded = false
        shell.state.view = target
      },
      expandPreview: () => undefined,
    },
  })
  Object.assign(shell.state, { view: 'Sheet', table: 'Diamond' }, state)
  return shell
}

beforeEach(() => {
  order = []
  settingsStore.view.table = 'Diamond'
})

describe('switching views', () => {
  it('switches between the decorated views without the curtain', async () => {
    makeShell()
    await shell.showView('Settings')
    expect(order).toEqual(['render', 'Settings.start'])
    expect(shell.state.view).toBe('Settings')
  })

  it('takes the table in and out of full screen behind the curtain', async () => {
    makeShell()
    await shell.showView('Table')
    expect(order).toEqual(['withCurtain', 'setFullscreen', 'full screen true', 'render', 'Diamond.start', 'curtain down'])
    order.length = 0
    await shell.showView('Sheet')
    expect(order).toEqual(['withCurtain', 'setFullscreen', 'full screen false', 'render', 'Sheet.start', 'curtain down'])
  })

  it('leaves full screen behind the curtain also between the decorated views', async () => {
    makeShell({ view: 'Audio', fullscreen: true })
    await shell.showView('Sheet')
    expect(order).toContain('full screen false')
  })

  it('does nothing for the view on screen', async () => {
    makeShell()
    await shell.showView('Sheet')
    expect(order).toEqual([])
  })

  it('turns the preview window back into a sheet window for any view but the table', async () => {
    makeShell({ view: 'Table', table: 'Preview', expanded: true })
    await shell.showView('Settings')
    expect(shell.leaveExpanded).toHaveBeenCalledWith('Settings')
    expect(order).toEqual(['leaveExpanded'])
  })

  it.each([
    ['Comic', 'Comic'],
    ['Nope', 'Diamond'],
  ])('shows the table the settings name (%s) for a preview window that has left its preview', async (named, shown) => {
    settingsStore.view.table = named
    makeShell({ table: 'Preview', expanded: false })
    views.Comic = { start: async () => order.push('Comic.start') }
    await shell.showView('Table')
    expect(shell.state.table).toBe(shown)
    expect(order).toContain(`${shown}.start`)
  })
})

describe('the View item', () => {
  it.each([
    ['the sheet', { view: 'Sheet' }, 'Table', 'Diamond'],
    ['the light table', { view: 'Table', fullscreen: true }, 'Sheet', 'Diamond'],
    ['the settings', { view: 'Settings' }, 'Table', 'Diamond'],
    ['a preview that was not placed', { view: 'Table', table: 'Preview' }, 'Sheet', 'Diamond'],
  ])('from %s goes to the other side', async (_, state, view, table) => {
    makeShell(state)
    await shell.viewItem()
    expect(shell.state).toMatchObject({ view, table })
    expect(shell.expandPreview).not.toHaveBeenCalled()
  })

  it('expands a placed preview into the light table, and nothing else', async () => {
    makeShell({ view: 'Table', table: 'Preview', expanded: true, expandedPath: '/p/a.jpg' })
    await shell.viewItem()
    expect(shell.expandPreview).toHaveBeenCalledWith('/p/a.jpg')
    expect(order).toEqual(['expandPreview'])
  })
})

describe('the inventory', () => {
  it.each(['Sheet', 'Settings', 'Audio'])('goes from %s to the inventory and back', async (from) => {
    makeShell({ view: from })
    await shell.toggleInventory()
    expect(shell.state.view).toBe('Inventory')
    await shell.toggleInventory()
    expect(shell.state.view).toBe(from)
  })
})
