// The window's start: the settings, the log, the menu choice that opened the
// window, the place a page that starts again returns to, the placement and
// showing of the window, the launch report, and the view on screen started.

import { pageListens, pagePlaceKept } from '../../bridge.js'
import { answersSettle } from '../../associations/answers.js'
import { associationsStart } from '../../associations/associate.js'
import { applySort } from '../../folders/model.js'
import { keptPlace } from '../../folders/page_place.js'
import { openedTypes } from '../../lib/file_types.js'
import { failureText, logLine, logStart } from '../../lib/log.js'
import { watchLogFolder } from '../../lib/log_folder.js'
import { memoryReport, uptimeProcess } from '../../lib/machine.js'
import { productName } from '../../lib/product.js'
import { settingsHandDown, settingsLoad, settingsStore } from '../../lib/settings.js'
import { applyTheme, loadFaces } from '../../window/appearance.js'
import { showWindow } from '../../window/placement.js'
import { menuWaiting } from '../../window/window_commands.js'
import { isPlayable } from './drops.js'
import { launchText, restDelay, restText } from './launch_report.js'
import { call, eventContext, settled } from './shell_host.js'
import { knownTable } from './view_switch.js'

export const noTableMessage = (name) => `settings: no table named ${name}, showing Diamond instead`

export const returnText = (place) =>
  `shell: the page started again, so the sheet returns to picture ${place.page.index + 1} of ${place.page.folder}`

export function shellStartPart(shell) {
  const { state, stops } = shell
  let restTimer

  async function launchReport() {
    const pageClock = shell.now()
    await shell.attempt('shell: asking how long the launch took', async () => logLine(launchText(await uptimeProcess(), pageClock)))
    restTimer = setTimeout(() => {
      shell.attempt('shell: reading memory at rest', async () => logLine(restText(await memoryReport())))
    }, restDelay)
  }

  function stopLaunchReport() {
    clearTimeout(restTimer)
  }

  // A page that started again: the sheet shows the folder and page the
  // window showed when its last page ended.
  async function returnTo(place) {
    logLine(returnText(place))
    await call(shell.viewOf('Sheet'), 'returnTo', place)
  }

  // The window's start; whatever becomes of it, the page listens from its
  // end on, and what the bridge held for it is delivered.
  async function start() {
    try {
      await startSteps()
    } finally {
      pageListens()
    }
  }

  // What the window was asked to do before its page started: the messages
  // for the log, the files it shows, a waiting menu choice, a path to open, a
  // file to play and the place to return to.
  async function askStart() {
    const { platform } = shell
    const messages = []
    let opened = [...shell.opened]

    // The association lists are put in their form before the file's rewrite,
    // so that a window where nothing changes has nothing to write at exit.
    const settle = (store) => answersSettle(store, openedTypes(platform)).map((problem) => `settings: associations, ${problem}`)
    try {
      messages.push(...(await settingsLoad({ settle })))
    } catch (failure) {
      messages.push(failureText('shell: reading settings', failure))
    }

    let waiting = ''
    let pathToOpen = ''
    try {
      waiting = String((await menuWaiting()) ?? '')
    } catch (failure) {
      messages.push(failureText('shell: asking what the menu bar chose', failure))
    }
    if (waiting === 'menu-open') {
      pathToOpen = opened[0] ?? ''
      opened = []
      waiting = ''
    }

    // Where the window was, when this page starts again after its web
    // process ended; none for a new window.
    let place
    try {
      place = keptPlace(await pagePlaceKept())
    } catch (failure) {
      messages.push(failureText('shell: asking where the window was', failure))
    }

    let fileToPlay = ''
    if (opened.length > 0 && isPlayable(opened[0], platform)) {
      fileToPlay = opened[0]
      opened = []
    }
    return { messages, opened, waiting, pathToOpen, place, fileToPlay }
  }

  // The first view and table, and the log started with what was collected.
  function chooseView({ messages, opened, fileToPlay }) {
    state.view = opened.length > 0 ? 'Table' : fileToPlay ? 'Audio' : 'Sheet'
    state.help = Boolean(settingsStore.hud.help)
    let table = settingsStore.view.table
    if (!knownTable(table)) {
      messages.push(noTableMessage(table))
      table = 'Diamond'
      settingsStore.view.table = 'Diamond'
      settingsHandDown()
    }
    state.table = opened.length > 0 ? 'Preview' : table

    const { back, forward } = settingsStore.flip
    logStart({
      label: `${state.table.toLowerCase()}-${back}x${forward}`,
      record: settingsStore.log.record,
      notes: [`flip.back ${back}, flip.forward ${forward}`],
    })
    for (const message of messages) logLine(message)
    stops.push(watchLogFolder())
  }

  async function startSteps() {
    const { act, attempt } = shell
    const asked = await askStart()
    const { opened, waiting, pathToOpen, place, fileToPlay } = asked
    chooseView(asked)

    await attempt(eventContext, () => loadFaces())
    await attempt('shell: setting the theme', () => applyTheme())
    await attempt(eventContext, () => applySort(settingsStore.sort.order))
    shell.follow()
    await shell.rendered()

    await attempt(eventContext, () => shell.placeAtStart(opened[0]))

    if (waiting !== '' && waiting !== 'menu-help') await act(() => shell.menuChoice(waiting))

    await act(showWindow)
    if (waiting === 'menu-help') act(() => shell.menuChoice(waiting))

    await shell.frame()
    await launchReport()

    const returning = place !== undefined && state.view === 'Sheet' && pathToOpen === ''
    const started = returning ? act(() => returnTo(place)) : act(shell.startShown)
    if (fileToPlay !== '') {
      settled(started).then(() => attempt(`shell: playing ${fileToPlay}`, () => call(shell.shown(), 'onDrop', fileToPlay)))
    }
    if (pathToOpen !== '') {
      settled(started).then(() => attempt(`shell: opening ${pathToOpen}`, () => shell.openPath(pathToOpen)))
    }

    attempt(`shell: registering what ${productName} can open`, async () => {
      const report = await associationsStart()
      if (report) logLine(report)
    })

    await shell.listenToEvents()
  }

  return { start, stopLaunchReport }
}
