// Writes the program's desktop entry (the menu item and the Open With offer of
// Linux desktops) from its template, when the program is built; it is no part
// of the running page. The product's name, description and package name come
// from the configuration document and the manifest text the page reads, and
// the MIME types from the file-type table, so that each is said once:
//
//   node src/lib/desktop_entry.js <template> <configuration document> <manifest text> <desktop entry>
//
// The entry makes the program no default for anything: it only lets file
// managers offer it for the types it opens here.

import { readFileSync, writeFileSync } from 'node:fs'
import { pathToFileURL } from 'node:url'
import { parse } from 'smol-toml'
import { fileTypes, openedTypes } from './file_types.js'

// The names Linux's shared MIME database gives files of these extensions
// where the table's MIME type is one that database does not know, or a
// parent of the type it gives the name: without them a file manager would
// not offer the program for such files.
export const linuxMimeNames = {
  '.mkv': 'video/x-matroska',
  '.dv': 'video/dv',
  '.ogm': 'video/x-ogm+ogg',
  '.aiff': 'audio/x-aiff',
  '.aif': 'audio/x-aiff',
  '.ogg': 'audio/x-vorbis+ogg',
  '.opus': 'audio/x-opus+ogg',
  '.mp2': 'audio/mp2',
  '.amr': 'audio/AMR',
  '.mka': 'audio/x-matroska',
}

// The MIME types of the types the program opens on Linux to something a
// user can use, in table order, each once: pictures (the table) and sounds
// (the Audio view). A video opened directly shows its window, which plays
// nothing, so the entry offers no video type; videos play when dropped on
// the Audio view.
export function desktopMimeTypes(platform = 'linux') {
  const types = []
  for (const extension of openedTypes(platform)) {
    if (fileTypes[extension].kind === 'video') continue
    for (const type of [fileTypes[extension].mime, linuxMimeNames[extension]]) {
      if (type && !types.includes(type)) types.push(type)
    }
  }
  return types
}

// A value as a desktop entry's string holds it.
export function desktopString(text) {
  return text.replace(/[\\\n\t\r]/g, (c) => ({ '\\': '\\\\', '\n': '\\n', '\t': '\\t', '\r': '\\r' })[c])
}

// The template with each "{{name}}" filled from `values`; a name without a
// value fails, so that the entry never ships a placeholder.
export function fillTemplate(template, values) {
  return template.replace(/\{\{\s*([a-z_]+)\s*\}\}/g, (_, name) => {
    if (!Object.hasOwn(values, name)) throw new Error(`desktop entry: the template names ${name}, which has no value`)
    return values[name]
  })
}

export function desktopEntry(template, configuration, manifest) {
  const packageName = manifest.package?.name
  if (!packageName) throw new Error('desktop entry: the manifest text names no package')
  return fillTemplate(template, {
    name: desktopString(configuration.productName),
    comment: desktopString(configuration.bundle.shortDescription),
    exec: packageName,
    icon: packageName,
    // The windows' class: the toolkit's program class, the product's name.
    wm_class: desktopString(configuration.productName),
    mime_types: desktopMimeTypes().map((type) => `${type};`).join(''),
  })
}

if (process.argv[1] && pathToFileURL(process.argv[1]).href === import.meta.url) {
  const [template, configuration, manifest, out] = process.argv.slice(2)
  try {
    const text = desktopEntry(readFileSync(template, 'utf8'), JSON.parse(readFileSync(configuration, 'utf8')),
      parse(readFileSync(manifest, 'utf8')))
    writeFileSync(out, text)
  } catch (error) {
    console.error(error.message)
    process.exitCode = 1
  }
}
