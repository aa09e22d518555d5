// The inventory view's state and runs. The state lives here rather than in
// the component, so that a run goes on while another view shows and the
// panel finds its figures again on return; it lasts as long as the page.

import { reactive } from 'vue'
import { invoke, knownFolder } from '../../bridge.js'
import { diskAppend } from '../../folders/disk.js'
import { currentFolder } from '../../folders/model.js'
import { videoExtensions } from '../../lib/file_types.js'
import { picturesFolder } from '../../lib/known_folders.js'
import { logFailure, logLine } from '../../lib/log.js'
import { dialogOpen } from '../../lib/machine.js'
import { joinPath, nextFrame, pagePath, shownPath } from '../../lib/platform.js'
import { packageName } from '../../lib/product.js'
import { sizeText, spanText, tickCompact } from '../../lib/text.js'

export const timeTemplate = '#h #m #s'
export const noDocuments = 'inventory: the shell could not say where the Documents folder is'

const zeros = () => ({ folders: 0, files: 0, bytes: 0, size: 0, read: 0, path: '', stopped: false })

export const inventory = reactive({
  options: { sha1: false, sha256: false, blake3: false, indent: true, dated: false, sandbox: false },
  folder: '',
  output: '',
  running: false,
  error: '',
  progress: zeros(),
  elapsed: 0,
  began: 0,
})

// Every video extension, so that the core also probes those files.
const video = videoExtensions()

// The options of the run under way, or of the last one.
let runOptions = { ...inventory.options }

const errorText = (failure) => (failure instanceof Error ? failure.message : String(failure))

// The output file's name, dated by the run's start when asked.
export function outputName(dated, began) {
  return dated ? `${packageName}-inventory-${tickCompact(began)}.txt` : `${packageName}-inventory.txt`
}

// A count with thousands separators, as in English.
export const countText = (count) => count.toLocaleString('en-US')

// " (rate/hr)" of a value over `elapsed` milliseconds, in the value's own
// form; nothing when the rate is no safe integer.
export function rateText(value, elapsed, write) {
  const rate = Math.floor((value * 3600000) / elapsed)
  return Number.isSafeInteger(rate) ? ` (${write(rate)}/hr)` : ''
}

// Rates show from a second on, and after a run that ended well.
export function ratesShow({ elapsed, running, error }) {
  return elapsed >= 1000 || (!running && error === '' && elapsed > 0)
}

export const anyDigest = (options) => options.sha1 || options.sha256 || options.blake3

// A path as the entries of the output file write theirs: a JSON string, so
// that a line feed in a name cannot split the line, and a byte of a name that
// is not UTF-8 (held here as U+DC80..U+DCFF) stays the escape it came as,
// which keeps the file UTF-8 text and the path leading back to its folder.
export const entryPath = (path) => JSON.stringify(path)

// The line appended to the output file once the run has ended.
export function summaryText({ folder, sandbox, progress, elapsed }) {
  const rated = elapsed > 0
  const fileRate = rated ? rateText(progress.files, elapsed, countText) : ''
  const byteRate = rated ? rateText(progress.bytes, elapsed, sizeText) : ''
  return `${entryPath(folder)} in the ${sandbox ? 'sandbox' : 'main'} process, ${
             progress.stopped ? 'stopped' : 'done'}` +
      ` in ${spanText(elapsed, timeTemplate)}: ${countText(progress.folders)} folders,` +
      ` ${countText(progress.files)} files${fileRate}, ${sizeText(progress.bytes)}${byteRate}`
}

// The rows the panel shows once a run has begun, as [label, value].
export function figureRows(state = inventory, options = runOptions) {
  const { progress, elapsed, running, error } = state
  const rates = ratesShow(state)
  let time = spanText(elapsed, timeTemplate)
  if (!running && error === '') time += `, ${progress.stopped ? 'stopped' : 'done'}`
  const rows = [
    ['Folder', shownPath(state.folder)],
    ['Writing', shownPath(state.output)],
    ['Time', time],
    ['Folders', countText(progress.folders)],
    ['Files', countText(progress.files) + (rates ? rateText(progress.files, elapsed, countText) : '')],
    ['Data', sizeText(progress.bytes) + (rates ? rateText(progress.bytes, elapsed, sizeText) : '')],
  ]
  if (running && progress.path !== '') {
    let reading = shownPath(progress.path)
    if (anyDigest(options)) {
      const share = progress.size > 0 ? `${Math.floor((progress.read / progress.size) * 100)}% ` : ''
      reading += ` (${share}${sizeText(progress.read)}/${sizeText(progress.size)})`
    }
    rows.push(['Reading', reading])
  }
  return rows
}

// Takes an inventory of `folder` (page form) into the Documents folder; the
// run's answer, the summary line and any failure land in the state.
export async function inventoryTake(folder) {
  if (inventory.running) return
  const options = { ...inventory.options }
  runOptions = options
  Object.assign(inventory, { running: true, folder, output: '', progress: zeros(), error: '', began: Date.now(), elapsed: 0 })
  const { began } = inventory
  try {
    const name = outputName(options.dated, began)
    const documents = await knownFolder('Documents', { make: true })
    if (typeof documents !== 'string' || documents === '') throw new Error(noDocuments)
    const output = joinPath(pagePath(documents), name)
    inventory.output = output
    logLine(`inventory: taking ${folder} into ${output}, ${JSON.stringify(options)}`)
    const { sha1, sha256, blake3, indent, sandbox } = options
    inventory.progress = await invoke('inventory_take', {
      folder, output, options: { sha1, sha256, blake3, indent, video, sandbox },
    })
    inventory.elapsed = Date.now() - began
    const summary = summaryText({ folder, sandbox, progress: inventory.progress, elapsed: inventory.elapsed })
    await diskAppend(output, `# ${summary}\n`)
    logLine(`inventory: ${summary}`)
  } catch (failure) {
    inventory.error = errorText(failure)
    logFailure('inventory: taking', failure)
  } finally {
    inventory.elapsed = Date.now() - began
    inventory.running = false
  }
}

// "Choose a folder…": the open box for a folder, from the folder on the
// sheet or else Pictures; the first folder chosen is taken.
export async function chooseFolder() {
  try {
    const start = currentFolder.value !== '' ? currentFolder.value : await picturesFolder()
    const [chosen] = await dialogOpen({ folder: true, start })
    if (chosen === undefined) return
    await inventoryTake(pagePath(chosen))
  } catch (failure) {
    logFailure('inventory panel: choosing a folder', failure)
  }
}

export function inventoryStop() {
  invoke('inventory_stop', { output: inventory.output }).catch((failure) => logFailure('inventory panel: stopping', failure))
}

// Follows the run while the panel is mounted: one progress request at a
// time, at most one a frame. Answers the function that ends the loop.
export function inventoryFollow() {
  let following = true
  ;(async () => {
    while (following) {
      if (inventory.running && inventory.output !== '') {
        const progress = await invoke('inventory_progress', { output: inventory.output })
        if (progress && inventory.running) inventory.progress = progress
      }
      if (inventory.running) inventory.elapsed = Date.now() - inventory.began
      await nextFrame()
    }
  })().catch((failure) => logFailure('inventory panel: reading how it is going', failure))
  return () => { following = false }
}
