// The browsing shell's behaviour: its start, the switches between views, full
// screen behind the curtain, the preview window, the menu items, opening and
// dropping files, the keys and the window's events. Shell.vue renders the
// state and hands in the views it mounted; everything else is here, so that
// it runs without a page.
//
// No failure stops the shell: each is logged with its context and the step it
// broke is skipped.

import { nextTick, reactive, watch } from 'vue'
import {
  listen, onWindowDrop, onWindowFocus, onWindowResized, pageListens, pagePlaceKeep, pagePlaceKept, webviewSetFocus,
  windowClose, windowHide, windowMaximize, windowSetDecorations, windowSetTitle, windowStates,
} from '../../bridge.js'
import { helpPage } from '../../constants.js'
import { associationsStart } from '../../associations/associate.js'
import { answersSettle } from '../../associations/answers.js'
import { diskStat } from '../../folders/disk.js'
import { openedPath } from '../../folders/links.js'
import { applySort, currentFolder, currentImage } from '../../folders/model.js'
import { keptPlace, pagePlace } from '../../folders/page_place.js'
import { pagerPage } from '../../folders/pager.js'
import { cacheHold, cacheRelease } from '../../images/cache.js'
import { gammaStep, gammaToggle } from '../../images/gamma.js'
import { closingSteps } from '../../lib/closing.js'
import { isMedia, openedTypes } from '../../lib/file_types.js'
import { failureText, logFailure, logHandDownNow, logLine, logStart } from '../../lib/log.js'
import { watchLogFolder } from '../../lib/log_folder.js'
import { dialogOpen, memoryReport, processOpen, uptimeProcess } from '../../lib/machine.js'
import { picturesFolder } from '../../lib/known_folders.js'
import { nextFrame, pagePath, platformName } from '../../lib/platform.js'
import { productName } from '../../lib/product.js'
import { settingsHandDown, settingsLoad, settingsSet, settingsStore } from '../../lib/settings.js'
import { applyTheme, loadFaces, windowTitle } from '../../window/appearance.js'
import { cursorPoint, monitorRegions, naturalPlacement, sheetPlacement, showWindow } from '../../window/placement.js'
import {
  menuEnable, menuText, menuWaiting, touchBlock, windowFrame, windowFrameSet, windowFullscreenEnter,
  windowFullscreenLeave, windowNew,
} from '../../window/window_commands.js'
import { editItems, editStates } from './edit_menu.js'
import { isTextField, keyAction } from './keys.js'
import { launchText, restDelay, restText } from './launch_report.js'
import { viewItemId, viewItemTitle } from './view_item.js'

export const viewNames = ['Sheet', 'Settings', 'Audio', 'Inventory', 'Table']
export const tableNames = ['Diamond', 'Comic', 'Preview', 'Flip', 'Lens', 'List', 'Space']

// How long a full-screen change waits for the page's resize at most.
export const fullscreenWait = 1000

export const eventContext = 'shell: handling a window event'

export const noTableMessage = (name) => `settings: no table named ${name}, showing Diamond instead`

export const returnText = (place) =>
  `shell: the page started again, so the sheet returns to picture ${place.page.index + 1} of ${place.page.folder}`

// Whether the player takes the file: a video or audio type the media library
// plays here.
export const isPlayable = (path, platform) => typeof path === 'string' && isMedia(path, platform)

const offers = (view, operation) => Boolean(view) && typeof view[operation] === 'function'

// Calls a view's operation when the view offers it.
function call(view, operation, ...args) {
  return offers(view, operation) ? view[operation](...args) : undefined
}

// Waits for a promise to settle either way.
const settled = (promise) => Promise.resolve(promise).then(() => undefined, () => undefined)

// The shell for one window. `host` gives:
//   opened      the paths the window was opened with, in page form
//   view(name)  the operations the component showing `name` offers (for
//               "Table", the table on screen), or undefined
//   rendered()  a promise of the next render (Vue's nextTick)
//   frame()     a promise of the next animation frame
//   platform    the platform's name
//   now()       the page's own clock in milliseconds
//   page        the window object whose events the shell listens to
export function createShell(host = {}) {
  const platform = host.platform ?? platformName()
  const rendered = host.rendered ?? nextTick
  const frame = host.frame ?? nextFrame
  const now = host.now ?? (() => globalThis.performance.now())
  const page = host.page ?? globalThis.window
  const viewOf = (name) => host.view?.(name)

  const state = reactive({
    view: 'Table',
    table: 'Diamond',
    help: false,
    fullscreen: false,
    expanded: false,
    expandedPath: '',
    previewRectangle: undefined,
    curtain: false,
    viewBeforeInventory: 'Sheet',
  })
  const resizeWaiters = []
  const editMemory = new Map()
  const stops = []
  let restTimer

  // Runs one step; a failure is logged under the context and the caller goes on.
  async function attempt(context, work) {
    try {
      return await work()
    } catch (failure) {
      logFailure(context, failure)
      return undefined
    }
  }

  // Every action the shell starts from an event goes through here.
  const act = (work) => attempt(eventContext, work)

  const shown = () => viewOf(state.view)

  async function startShown() {
    await call(shown(), 'start')
  }

  function resizeWaiter(limit) {
    return new Promise((resolve) => {
      const release = () => {
        clearTimeout(timer)
        const at = resizeWaiters.indexOf(release)
        if (at >= 0) resizeWaiters.splice(at, 1)
        resolve()
      }
      const timer = setTimeout(release, limit)
      resizeWaiters.push(release)
    })
  }

  async function setFullscreen(on) {
    if (on === state.fullscreen) return
    if (on && platform === 'mac') {
      const states = await attempt(eventContext, windowStates)
      if (states?.fullscreen) return
    }
    state.fullscreen = on
    const resized = resizeWaiter(fullscreenWait)
    await act(on ? windowFullscreenEnter : windowFullscreenLeave)
    await act(webviewSetFocus)
    await resized
  }

  async function withCurtain(change) {
    state.curtain = true
    await frame()
    await frame()
    try {
      await change()
    } finally {
      await frame()
      state.curtain = false
    }
  }

  async function showView(target) {
    if (target === state.view) return
    // The preview belongs to the window it opened; a window that has left it
    // shows the table the settings name, not a stale preview.
    if (target === 'Table' && state.table === 'Preview' && !state.expanded) state.table = settingsTable()
    if (target !== 'Table' && state.expanded) {
      await leaveExpanded(target)
      return
    }
    if (target !== 'Table' && state.view !== 'Table' && !state.fullscreen) {
      state.view = target
      await rendered()
      await startShown()
      return
    }
    await withCurtain(async () => {
      await setFullscreen(target === 'Table')
      state.view = target
      await rendered()
      await startShown()
    })
  }

  // A view's full-screen request: `on` true or false, or a toggle without it.
  // It goes through setFullscreen, so the flag stays true to the window.
  async function viewFullscreen(on) {
    const wanted = typeof on === 'boolean' ? on : !state.fullscreen
    if (wanted === state.fullscreen) return
    await withCurtain(() => setFullscreen(wanted))
  }

  async function sheetFrame() {
    const regions = await attempt(eventContext, monitorRegions)
    if (!regions) return undefined
    return sheetPlacement(regions.work, { width: settingsStore.sheet.width, height: settingsStore.sheet.height })
  }

  async function leaveExpanded(target) {
    await act(windowHide)
    if (state.fullscreen) {
      await act(windowFullscreenLeave)
      state.fullscreen = false
    }
    state.expanded = false
    const placed = await sheetFrame()
    if (placed) await act(() => windowFrameSet(placed))
    await act(() => windowSetDecorations(true))
    if (placed) await act(() => windowFrameSet(placed))
    state.view = target
    await rendered()
    await act(startShown)
    if (settingsStore.sheet.maximized) await act(windowMaximize)
    await act(showWindow)
    await act(webviewSetFocus)
  }

  async function expandPreview(path) {
    cacheHold(path, 'Shell').catch((failure) => logFailure(eventContext, failure))
    try {
      await withCurtain(async () => {
        state.table = 'Diamond'
        await rendered()
        await setFullscreen(true)
        const table = viewOf('Table')
        await call(table, 'start')
        await call(table, 'onDrop', path)
        if (state.previewRectangle) await call(table, 'cardAt', state.previewRectangle)
      })
    } finally {
      try {
        cacheRelease(path, 'Shell')
      } catch (failure) {
        logFailure(eventContext, failure)
      }
    }
  }

  const knownTable = (name) => tableNames.includes(name)

  // The table the settings name, for leaving the preview.
  const settingsTable = () => (knownTable(settingsStore.view.table) ? settingsStore.view.table : 'Diamond')

  async function viewItem() {
    if (state.table === 'Preview') {
      if (state.expandedPath) {
        await expandPreview(state.expandedPath)
        return
      }
      state.table = settingsTable()
    }
    await showView(state.view === 'Table' ? 'Sheet' : 'Table')
  }

  async function sendViewItemTitle() {
    await attempt('shell: titling the View item', () => menuText(viewItemId, viewItemTitle(state.view, state.table)))
  }

  async function menuChoice(id) {
    switch (id) {
      case 'menu-open':
        return openDialog({ either: true })
      case viewItemId:
        return viewItem()
      case 'menu-about':
        await showView('Settings')
        return call(viewOf('Settings'), 'showAbout')
      case 'menu-settings':
        return showView('Settings')
      case 'menu-help':
        return processOpen(helpPage)
      default:
        return undefined
    }
  }

  async function openDialog(options = {}) {
    const start = currentFolder.value || (await picturesFolder())
    const chosen = await dialogOpen({ ...options, start })
    if (Array.isArray(chosen) && chosen.length > 0) await openPath(pagePath(chosen[0]))
  }

  async function openPath(chosen) {
    const path = await openedPath(chosen)
    const stat = await diskStat(path)
    const sheet = viewOf('Sheet')
    if (stat.is_dir) {
      await call(sheet, 'folderOpen', path)
      await showView('Sheet')
      return
    }
    if (state.view === 'Table') {
      await call(viewOf('Table'), 'onDrop', path)
      return
    }
    await call(sheet, 'onDrop', path)
    await showView(currentImage.value === path ? 'Table' : 'Sheet')
  }

  async function dropPath(dropped) {
    const path = await openedPath(dropped)
    if (isPlayable(path, platform) && state.view !== 'Audio') {
      if (state.view === 'Table') await showView('Sheet')
      await showView('Audio')
      const audio = viewOf('Audio')
      await audio?.started
      await call(audio, 'onDrop', path)
      return
    }
    if (state.view === 'Settings') await showView('Sheet')
    await call(shown(), 'onDrop', path)
  }

  async function closeWindow() {
    if (state.fullscreen) {
      await act(windowHide)
      await act(windowFullscreenLeave)
      state.fullscreen = false
    }
    closingSteps()
    await logHandDownNow()
    await windowClose()
  }

  async function rememberSheetSize() {
    if (state.view === 'Table' || state.fullscreen || state.expanded) return
    const states = await windowStates()
    if (!states.visible || states.minimized || states.fullscreen) return
    settingsSet('sheet', 'maximized', Boolean(states.maximized))
    if (!states.maximized) {
      const visible = await windowFrame()
      settingsSet('sheet', 'width', Math.round(visible.width))
      settingsSet('sheet', 'height', Math.round(visible.height))
    }
    settingsHandDown()
  }

  async function toggleInventory() {
    if (state.view === 'Inventory') {
      await showView(state.viewBeforeInventory)
      return
    }
    state.viewBeforeInventory = state.view
    await showView('Inventory')
  }

  function toggleHelp() {
    state.help = !state.help
    settingsStore.hud.help = state.help
    settingsHandDown()
  }

  const keyActions = {
    close: closeWindow,
    help: toggleHelp,
    gamma: gammaToggle,
    video: () => windowNew('Video'),
    inventory: toggleInventory,
    gammaUp: () => gammaStep(settingsStore.gamma.step),
    gammaDown: () => gammaStep(-settingsStore.gamma.step),
  }

  function onKeyDown(event) {
    const action = keyAction(event, { view: state.view, fullscreen: state.fullscreen, platform })
    if (action === 'leaveField') {
      event.target.blur?.()
      return action
    }
    if (action === 'view') {
      act(() => call(shown(), 'onKey', event))
      return action
    }
    if (keyActions[action]) act(keyActions[action])
    return action
  }

  function onPageResize() {
    for (const release of [...resizeWaiters]) release()
    act(() => call(shown(), 'onResize'))
  }

  function onContextMenu(event) {
    if (!isTextField(event.target)) event.preventDefault()
  }

  async function lightEdit() {
    await attempt('shell: lighting the Edit menu', async () => {
      const states = editStates(page?.document)
      for (const item of editItems) {
        if (editMemory.get(item) === states[item]) continue
        editMemory.set(item, states[item])
        await menuEnable('Edit', item, states[item])
      }
    })
  }

  function onEditChange() {
    if (page?.document?.hasFocus?.()) lightEdit()
  }

  async function focusChanged(focused) {
    if (focused) {
      await sendViewItemTitle()
      editMemory.clear()
      await lightEdit()
    }
    await call(shown(), 'onFocus', focused)
  }

  function dropped(paths) {
    if (Array.isArray(paths) && paths.length > 0) act(() => dropPath(pagePath(paths[0])))
  }

  // Keeps the window title, the touch block and the View item in step with
  // the view, the table and the current picture and folder.
  function follow() {
    stops.push(watch(
      () => windowTitle(state.view, currentImage.value, currentFolder.value, platform),
      (title) => attempt('shell: setting the window title', () => windowSetTitle(title)),
      { immediate: true },
    ))
    stops.push(watch(
      () => state.view === 'Table',
      (on) => attempt('shell: blocking touch', () => touchBlock(on)),
      { immediate: true },
    ))
    stops.push(watch(() => [state.view, state.table], sendViewItemTitle, { immediate: true }))
    // Where the window is, for a page that starts again in it.
    stops.push(watch(
      () => pagePlace(currentFolder.value, currentImage.value, pagerPage.value[0]),
      (place) => {
        if (place) attempt('shell: keeping the window\'s place', () => pagePlaceKeep(place))
      },
    ))
  }

  function listenTo(target, event, handler) {
    if (!target?.addEventListener) return
    target.addEventListener(event, handler)
    stops.push(() => target.removeEventListener(event, handler))
  }

  async function listenToWindow(subscribe) {
    const stop = await attempt(eventContext, subscribe)
    if (typeof stop === 'function') stops.push(stop)
  }

  async function placeAtStart(first) {
    let natural = false
    if (first !== undefined) {
      const table = viewOf(state.view)
      await call(table, 'onDrop', first)
      natural = (await call(table, 'natural')) ?? false
    }
    const regions = await monitorRegions()
    if (!regions) return
    if (!natural) {
      await windowFrameSet(sheetPlacement(regions.work, { width: settingsStore.sheet.width, height: settingsStore.sheet.height }))
      if (settingsStore.sheet.maximized) await windowMaximize()
      return
    }
    const placed = naturalPlacement(natural, regions.work, await cursorPoint(platform))
    state.expandedPath = first
    state.previewRectangle = {
      x: placed.x - regions.screen.x,
      y: placed.y - regions.screen.y,
      width: placed.width,
      height: placed.height,
    }
    // The decorations go first: the window is still hidden, and a frame set
    // while it is decorated keeps its client size when the decorations go,
    // leaving the preview smaller than its picture's placement.
    await windowSetDecorations(false)
    await windowFrameSet(placed)
    state.expanded = true
  }

  async function launchReport() {
    const pageClock = now()
    await attempt('shell: asking how long the launch took', async () => logLine(launchText(await uptimeProcess(), pageClock)))
    restTimer = setTimeout(() => {
      attempt('shell: reading memory at rest', async () => logLine(restText(await memoryReport())))
    }, restDelay)
  }

  // A page that started again: the sheet shows the folder and page the
  // window showed when its last page ended.
  async function returnTo(place) {
    logLine(returnText(place))
    await call(viewOf('Sheet'), 'returnTo', place)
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

  async function startSteps() {
    const messages = []
    let opened = [...(host.opened ?? [])]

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

    await attempt(eventContext, () => loadFaces())
    await attempt('shell: setting the theme', () => applyTheme())
    await attempt(eventContext, () => applySort(settingsStore.sort.order))
    follow()
    await rendered()

    await attempt(eventContext, () => placeAtStart(opened[0]))

    if (waiting !== '' && waiting !== 'menu-help') await act(() => menuChoice(waiting))

    await act(showWindow)
    if (waiting === 'menu-help') act(() => menuChoice(waiting))

    await frame()
    await launchReport()

    const returning = place !== undefined && state.view === 'Sheet' && pathToOpen === ''
    const started = returning ? act(() => returnTo(place)) : act(startShown)
    if (fileToPlay !== '') {
      settled(started).then(() => attempt(`shell: playing ${fileToPlay}`, () => call(shown(), 'onDrop', fileToPlay)))
    }
    if (pathToOpen !== '') {
      settled(started).then(() => attempt(`shell: opening ${pathToOpen}`, () => openPath(pathToOpen)))
    }

    attempt(`shell: registering what ${productName} can open`, async () => {
      const report = await associationsStart()
      if (report) logLine(report)
    })

    listenTo(page, 'keydown', onKeyDown)
    listenTo(page, 'resize', onPageResize)
    listenTo(page, 'contextmenu', onContextMenu)
    listenTo(page?.document, 'focusin', onEditChange)
    listenTo(page?.document, 'focusout', onEditChange)
    listenTo(page?.document, 'selectionchange', onEditChange)
    await listenToWindow(() => listen('menu', (id) => act(() => menuChoice(id))))
    await listenToWindow(() => onWindowDrop(dropped))
    await listenToWindow(() => listen('video-drop', (payload) => dropped(payload?.paths)))
    await listenToWindow(() => onWindowResized(() => act(rememberSheetSize)))
    await listenToWindow(() => onWindowFocus((focused) => act(() => focusChanged(focused))))
    await act(() => call(shown(), 'onFocus', Boolean(page?.document?.hasFocus?.())))
  }

  // Removes every listener and watcher; the shell is done.
  function stop() {
    clearTimeout(restTimer)
    for (const release of [...resizeWaiters]) release()
    for (const stopOne of stops.splice(0)) stopOne()
  }

  // What the views' events ask of the shell.
  const viewEvents = {
    table: () => act(() => showView('Table')),
    settings: () => act(() => showView('Settings')),
    audio: () => act(() => showView('Audio')),
    sheet: () => act(() => showView('Sheet')),
    open: (options) => act(() => openDialog(options)),
    faces: () => act(() => loadFaces()),
    theme: () => act(() => applyTheme()),
    fullscreen: (on) => act(() => viewFullscreen(on)),
    expand: (path) => act(() => expandPreview(path)),
    close: () => act(closeWindow),
  }

  return {
    state,
    start,
    stop,
    showView,
    withCurtain,
    setFullscreen,
    expandPreview,
    leaveExpanded,
    viewItem,
    menuChoice,
    openDialog,
    openPath,
    dropPath,
    closeWindow,
    rememberSheetSize,
    toggleInventory,
    onKeyDown,
    onPageResize,
    onContextMenu,
    focusChanged,
    lightEdit,
    placeAtStart,
    viewEvents,
  }
}
