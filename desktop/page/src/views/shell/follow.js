// What follows the view, the table and the current picture and folder: the
// window title, the touch block, the View item's title, and the window's
// place kept for a page that starts again in it.

import { watch } from 'vue'
import { pagePlaceKeep, windowSetTitle } from '../../bridge.js'
import { currentFolder, currentImage } from '../../folders/model.js'
import { pagePlace } from '../../folders/page_place.js'
import { pagerPage } from '../../folders/pager.js'
import { windowTitle } from '../../window/appearance.js'
import { touchBlock } from '../../window/window_commands.js'

export function followPart(shell) {
  const { state, stops } = shell

  // Watches until the shell stops; the first three take their value at once.
  function follow() {
    stops.push(watch(
      () => windowTitle(state.view, currentImage.value, currentFolder.value, shell.platform),
      (title) => shell.attempt('shell: setting the window title', () => windowSetTitle(title)),
      { immediate: true },
    ))
    stops.push(watch(
      () => state.view === 'Table',
      (on) => shell.attempt('shell: blocking touch', () => touchBlock(on)),
      { immediate: true },
    ))
    stops.push(watch(() => [state.view, state.table], () => shell.sendViewItemTitle(), { immediate: true }))
    stops.push(watch(
      () => pagePlace(currentFolder.value, currentImage.value, pagerPage.value[0]),
      (place) => {
        if (place) shell.attempt('shell: keeping the window\'s place', () => pagePlaceKeep(place))
      },
    ))
  }

  return { follow }
}
