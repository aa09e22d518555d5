// The menu bar: what each item does, the View item's title, and the Edit
// items lit for the text field in focus and the selection.

import { helpPage } from '../../constants.js'
import { processOpen } from '../../lib/machine.js'
import { menuEnable, menuText } from '../../window/window_commands.js'
import { editItems, editStates } from './edit_menu.js'
import { call } from './shell_host.js'
import { viewItemId, viewItemTitle } from './view_item.js'

export function menusPart(shell) {
  const { state } = shell
  // What each Edit item was last set to, so that only changes are sent.
  const editMemory = new Map()

  async function menuChoice(id) {
    switch (id) {
      case 'menu-open':
        return shell.openDialog({ either: true })
      case viewItemId:
        return shell.viewItem()
      case 'menu-about':
        await shell.showView('Settings')
        return call(shell.viewOf('Settings'), 'showAbout')
      case 'menu-settings':
        return shell.showView('Settings')
      case 'menu-help':
        return processOpen(helpPage)
      default:
        return undefined
    }
  }

  async function sendViewItemTitle() {
    await shell.attempt('shell: titling the View item', () => menuText(viewItemId, viewItemTitle(state.view, state.table)))
  }

  async function lightEdit() {
    await shell.attempt('shell: lighting the Edit menu', async () => {
      const states = editStates(shell.page?.document)
      for (const item of editItems) {
        if (editMemory.get(item) === states[item]) continue
        editMemory.set(item, states[item])
        await menuEnable('Edit', item, states[item])
      }
    })
  }

  // On gaining the focus the View item's title and every Edit item are sent
  // again, whatever was sent before.
  async function menusFocused() {
    await sendViewItemTitle()
    editMemory.clear()
    await lightEdit()
  }

  function onEditChange() {
    if (shell.page?.document?.hasFocus?.()) lightEdit()
  }

  return { menuChoice, sendViewItemTitle, lightEdit, menusFocused, onEditChange }
}
