// What the folder model and the pager know of a folder: its pictures as
// `ImageEntry` records, its picture count and subfolders, and the folders
// with pictures before or after it. Plus two helpers of the developer tables
// and the light table: a timed load and the picture shown for a failed one.

import { makeData } from '../lib/data.js'
import { pictureTypes } from '../lib/file_types.js'
import { pagePath } from '../lib/platform.js'
import { dirname, join } from '../lib/posix_path.js'
import { point } from '../window/point.js'
import { diskFindFolders, diskPeek, diskRead, diskReaddir } from './disk.js'

const pictureRows = () => new Map(pictureTypes().map((row) => [row.extension, row]))
const pictureExtensions = () => pictureTypes().map((row) => row.extension)

// The name's extension with its dot, lower-cased: from the last dot, and
// none when there is no dot or the only one opens the name.
export function nameExtension(name) {
  const dot = name.lastIndexOf('.')
  return dot <= 0 ? '' : name.slice(dot).toLowerCase()
}

// Plain comparison of UTF-16 code units, with no locale: capitals before
// lower case, "page10" before "page9".
export const codeUnitOrder = (a, b) => (a < b ? -1 : a > b ? 1 : 0)

// The folder's picture files, in the system's listing order.
export async function listImages(folder) {
  const entries = await diskReaddir(folder)
  const rows = pictureRows()
  const images = []
  for (const entry of entries) {
    if (entry.is_file !== true || entry.is_dir !== false || entry.is_symlink !== false) continue
    const name = String(entry.name)
    if (name.startsWith('.')) continue
    const extension = nameExtension(name)
    const row = rows.get(extension)
    if (!row) continue
    images.push({ ...entry, name, path: join(folder, name), extension, mime: row.mime })
  }
  return images
}

// The folder's picture count and its subfolders' paths.
export async function peekFolder(folder) {
  const peek = await diskPeek(folder, pictureExtensions())
  return { images: peek.files, folders: peek.folders.map((name) => join(folder, name)) }
}

// The folders with pictures after (forward) or before the folder in the
// disk's depth-first order, as far as one bounded search goes.
export async function findFolders(from, forward, want, examine) {
  const found = await diskFindFolders(from, forward, pictureExtensions(), want, examine)
  return {
    folders: found.folders.map((folder) => ({ folder: pagePath(folder.path), images: folder.files })),
    stopped: pagePath(found.stopped),
    done: found.done,
    examined: found.examined,
    refused: found.refused,
  }
}

// The file's folder's picture paths in order, and the file's place among
// them (0 when it is not there).
export async function folderIndex(file) {
  const paths = (await listImages(dirname(file))).map((entry) => entry.path).sort(codeUnitOrder)
  return { paths, index: Math.max(0, paths.indexOf(file)) }
}

function dataAddress(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(reader.result)
    reader.onerror = () => reject(reader.error)
    reader.readAsDataURL(blob)
  })
}

// Reads a picture, hands it to the element as a data address and waits for
// the decode, timing each step. The blob is labelled image/png whatever the
// file is: the engine decodes by content.
export async function loadTimed(image, path) {
  const requested = performance.now()
  const bytes = await diskRead(path)
  const read = performance.now()
  const address = await dataAddress(new Blob([bytes], { type: 'image/png' }))
  const converted = performance.now()
  image.src = address
  await image.decode()
  const rendered = performance.now()
  return {
    path,
    size: bytes.byteLength,
    address,
    natural: point(image.naturalWidth, image.naturalHeight),
    requested,
    read,
    converted,
    rendered,
    note: `${Math.round(read - requested)}ms disk + ${Math.round(converted - read)}ms memory + ${Math.round(rendered - converted)}ms render`,
  }
}

const placeholderSvg = '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300" viewBox="0 0 300 300">'
  + '<rect width="300" height="300" fill="none" stroke="#444" stroke-width="1" stroke-dasharray="2,1"/>'
  + '<path d="M140 140L160 160M160 140L140 160" stroke="#444" stroke-width="1"/>'
  + '</svg>'

// The picture a table shows for a file that would not load: a dashed frame
// with a small cross in the middle.
export const placeholderPicture = `data:image/svg+xml;base64,${makeData({ text: placeholderSvg }).base64()}`
