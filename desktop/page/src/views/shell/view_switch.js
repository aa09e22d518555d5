// The switches between views. Going to or from the Table view changes full
// screen behind the curtain (only the preview a window starts with is a table
// out of full screen); the other views share the decorated window and switch
// without it.

import { settingsStore } from '../../lib/settings.js'
import { call } from './shell_host.js'

export const viewNames = ['Sheet', 'Settings', 'Audio', 'Inventory', 'Table']
export const tableNames = ['Diamond', 'Comic', 'Preview', 'Flip', 'Lens', 'List', 'Space']

export const knownTable = (name) => tableNames.includes(name)

// The table the settings name, for leaving the preview.
export const settingsTable = () => (knownTable(settingsStore.view.table) ? settingsStore.view.table : 'Diamond')

export function viewSwitchPart(shell) {
  const { state } = shell

  async function startShown() {
    await call(shell.shown(), 'start')
  }

  async function showView(target) {
    if (target === state.view) return
    // The preview belongs to the window it opened; a window that has left it
    // shows the table the settings name, not a stale preview.
    if (target === 'Table' && state.table === 'Preview' && !state.expanded) state.table = settingsTable()
    if (target !== 'Table' && state.expanded) {
      await shell.leaveExpanded(target)
      return
    }
    if (target !== 'Table' && state.view !== 'Table' && !state.fullscreen) {
      state.view = target
      await shell.rendered()
      await startShown()
      return
    }
    await shell.withCurtain(async () => {
      await shell.setFullscreen(target === 'Table')
      state.view = target
      await shell.rendered()
      await startShown()
    })
  }

  // The View menu item: the sheet and the table in turn, and the preview
  // expanded into the light table.
  async function viewItem() {
    if (state.table === 'Preview') {
      if (state.expandedPath) {
        await shell.expandPreview(state.expandedPath)
        return
      }
      state.table = settingsTable()
    }
    await showView(state.view === 'Table' ? 'Sheet' : 'Table')
  }

  async function toggleInventory() {
    if (state.view === 'Inventory') {
      await showView(state.viewBeforeInventory)
      return
    }
    state.viewBeforeInventory = state.view
    await showView('Inventory')
  }

  return { startShown, showView, viewItem, toggleInventory }
}
