// What the keys the shell takes for itself do (keys.js says which keys those
// are); every other key goes to the view on screen.

import { gammaStep, gammaToggle } from '../../images/gamma.js'
import { settingsHandDown, settingsStore } from '../../lib/settings.js'
import { windowNew } from '../../window/window_commands.js'
import { isTextField, keyAction } from './keys.js'
import { call } from './shell_host.js'

export function keyActionsPart(shell) {
  const { state } = shell

  function toggleHelp() {
    state.help = !state.help
    settingsStore.hud.help = state.help
    settingsHandDown()
  }

  const keyActions = {
    close: () => shell.closeWindow(),
    help: toggleHelp,
    gamma: gammaToggle,
    video: () => windowNew('Video'),
    inventory: () => shell.toggleInventory(),
    gammaUp: () => gammaStep(settingsStore.gamma.step),
    gammaDown: () => gammaStep(-settingsStore.gamma.step),
  }

  // Answers the action the key was taken for.
  function onKeyDown(event) {
    const action = keyAction(event, { view: state.view, fullscreen: state.fullscreen, platform: shell.platform })
    if (action === 'leaveField') {
      event.target.blur?.()
      return action
    }
    if (action === 'view') {
      shell.act(() => call(shell.shown(), 'onKey', event))
      return action
    }
    if (keyActions[action]) shell.act(keyActions[action])
    return action
  }

  // The page's own context menu shows over text fields only.
  function onContextMenu(event) {
    if (!isTextField(event.target)) event.preventDefault()
  }

  return { onKeyDown, onContextMenu }
}
