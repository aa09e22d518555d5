// The folder model: one folder at a time, its pictures in the sort order and
// the one on the table. The window title, the contact sheet and the light
// table follow `currentFolder`, `folderImages` and `currentImage`; they
// change only through the operations below.

import { ref, shallowRef } from 'vue'
import { logLine } from '../lib/log.js'
import { settingsSet, settingsStore } from '../lib/settings.js'
import { shown } from '../lib/shown.js'
import { dirname } from '../lib/posix_path.js'
import { codeUnitOrder, listImages } from './listing.js'

export const currentFolder = ref('')
export const folderImages = shallowRef([])
export const currentImage = ref('')

// The sorts a folder can be put in, by name.
export const sorts = {
  Alphabet: (entries) => entries.map((entry) => entry.path).sort(codeUnitOrder),
}

let sortOrder = 'Alphabet'
let entries = []
let entriesByPath = new Map()

const isPathText = (value) => typeof value === 'string' && value.trim() !== ''

// Lists the folder and makes it the current one; a failure changes nothing.
export async function loadFolder(folder) {
  const listed = await listImages(folder)
  entries = listed
  entriesByPath = new Map(listed.map((entry) => [entry.path, entry]))
  currentFolder.value = folder
  folderImages.value = sorts[sortOrder](entries)
}

// Opens the picture's folder and puts the picture on the table, or the
// folder's first picture when the folder does not hold it.
export async function openImage(path) {
  if (!isPathText(path)) throw new Error(`opened a path that is not one: ${shown(path)}`)
  await loadFolder(dirname(path))
  currentImage.value = ''
  currentImage.value = folderImages.value.includes(path) ? path : (folderImages.value[0] ?? '')
}

// Puts a picture on the table that its folder's listing cannot give, because
// the folder cannot be listed or no longer holds it: the folder then holds
// that picture alone, so that the table shows why it cannot be drawn rather
// than another picture or nothing.
export function openImageAlone(path) {
  if (!isPathText(path)) throw new Error(`opened a path that is not one: ${shown(path)}`)
  entries = []
  entriesByPath = new Map()
  currentFolder.value = dirname(path)
  folderImages.value = [path]
  currentImage.value = ''
  currentImage.value = path
}

export async function openFolder(folder) {
  if (!isPathText(folder)) throw new Error(`opened a folder that is not one: ${shown(folder)}`)
  await loadFolder(folder)
  currentImage.value = folderImages.value[0] ?? ''
}

export function currentIndex() {
  return folderImages.value.indexOf(currentImage.value)
}

export function setCurrentImage(path) {
  currentImage.value = path
}

// The listing's entry for a path, or false.
export function imageEntry(path) {
  return entriesByPath.get(path) ?? false
}

// Puts the folder in the named sort and records the name in sort.order; an
// unknown name is reported and Alphabet used instead.
export function applySort(name) {
  let order = name
  if (!Object.hasOwn(sorts, order)) {
    logLine(`settings: no sort named ${shown(name)}, using Alphabet instead`)
    order = 'Alphabet'
  }
  sortOrder = order
  folderImages.value = sorts[order](entries)
  if (settingsStore.sort.order !== order) settingsSet('sort', 'order', order)
}
