// What the contact sheet does when it is shown, given a folder, a drop, a key
// or a double click: it starts the pager from the folder model's current
// folder, and keeps the page where it was when nothing moved it.

import { reactive } from 'vue'
import { currentFolder, currentImage, folderImages, openFolder, openImage, openImageAlone, setCurrentImage } from '../../folders/model.js'
import { pagerNext, pagerPrevious, pagerRefresh, pagerStart } from '../../folders/pager.js'
import { knownFolder } from '../../bridge.js'
import { diskStat } from '../../folders/disk.js'
import { processOpen } from '../../lib/machine.js'
import { logFailure } from '../../lib/log.js'
import { pagePath } from '../../lib/platform.js'
import { dirname } from '../../lib/posix_path.js'
import { settingsStore } from '../../lib/settings.js'
import { helpPage } from '../../constants.js'


// The bucket's paths, then the fit and the beam: a change of either makes
// every bucket anew.
export function bucketKey(bucket, fit, beam) {
  return [...bucket.files.map((file) => file.path), fit, beam].join(',')
}

// emit(name, ...): the sheet's events (table, settings, audio, open).
export function makeSheetActions(emit) {
  // The fit and beam names the sheet last started with, and the folder it
  // last started the pager from.
  const started = reactive({ fit: '', beam: '', folder: '' })
  const logged = (context) => (failure) => logFailure(context, failure)

  function takeNames() {
    started.fit = settingsStore.thumbnail.fit
    started.beam = settingsStore.thumbnail.beam
  }

  // A page made before the sheet was first shown takes the names too, or
  // the first start would make all its buckets again under the same fit.
  function takeNamesOnce() {
    if (started.fit === '') takeNames()
  }

  async function start() {
    takeNames()
    const folder = currentFolder.value
    if (folder && folder !== started.folder) {
      started.folder = folder
      await pagerStart(folder).catch(logged(`sheet: starting from ${folder}`))
    } else {
      await pagerRefresh().catch(logged('sheet: refreshing the page'))
    }
  }

  // A page that started again after its web process ended: the folder and
  // picture the window showed, and the sheet's page that began at `place.page`.
  async function returnTo(place) {
    takeNames()
    try {
      if (place.image) await openImage(place.image)
      else if (place.folder) await openFolder(place.folder)
    } catch (failure) {
      logFailure(`sheet: returning to ${place.image || place.folder}`, failure)
    }
    started.folder = currentFolder.value
    const page = place.page
    await pagerStart(page.folder, page.index).catch(logged(`sheet: returning to ${page.folder}`))
  }

  function onKey(event) {
    if (event.ctrlKey || event.metaKey) return
    if (event.key === 's') emit('settings')
    else if (event.key === 'a') emit('audio')
  }

  // A dropped folder opens as a chosen one does; anything else opens its
  // folder. A path that cannot be looked at is taken for a file, as before,
  // so that its folder's listing says what went wrong. Failures go to the
  // caller.
  async function onDrop(path) {
    const stat = await diskStat(path).catch(() => undefined)
    if (stat?.is_dir === true) await openFolder(path)
    else await openImage(path)
    takeNamesOnce()
    started.folder = currentFolder.value
    await pagerStart(started.folder)
  }

  async function folderOpen(folder) {
    try {
      await openFolder(folder)
      takeNamesOnce()
      started.folder = currentFolder.value
      await pagerStart(started.folder)
    } catch (failure) {
      logFailure(`sheet: opening ${folder}`, failure)
    }
  }

  // A double click on a thumbnail: its picture on the table, without the
  // pager starting again when the sheet comes back. That very picture, also
  // when its file or folder has gone since the sheet showed it: the table
  // then says why it cannot be drawn.
  async function openOnTable(path) {
    const context = `sheet: opening ${path} on the table`
    try {
      const folder = dirname(path)
      if (folder === currentFolder.value && folderImages.value.includes(path)) {
        setCurrentImage(path)
      } else {
        await openImage(path).catch((failure) => logFailure(context, failure))
        if (currentImage.value !== path) openImageAlone(path)
      }
      started.folder = folder
      emit('table')
    } catch (failure) {
      logFailure(context, failure)
    }
  }

  async function openKnown(name) {
    let folder
    try {
      folder = pagePath(await knownFolder(name, { make: true }))
    } catch (failure) {
      logFailure('sheet: finding a folder', failure)
      return
    }
    await folderOpen(folder)
  }

  const previous = () => pagerPrevious().catch(logged('sheet: the previous page'))
  const next = () => pagerNext().catch(logged('sheet: the next page'))
  const openHelp = () => processOpen(helpPage).catch(logged('sheet: opening the user guide'))

  return { started, start, returnTo, onKey, onDrop, folderOpen, openOnTable, openKnown, previous, next, openHelp }
}
