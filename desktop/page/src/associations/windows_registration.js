// How the program registers itself on Windows, under the current user: one
// program identifier per opened type ("Vamu.jpg") with its name, icon and
// open command, the type's list of programs that can open it, the
// application's own keys, and, for the types answered "yes", the type's
// default. Every value is written only where it differs, so a registration
// that is already in place writes nothing.

import { diskStat } from '../folders/disk.js'
import { typeRow } from '../lib/file_types.js'
import { basename, dirname } from '../lib/posix_path.js'
import { shownPath } from '../lib/platform.js'
import { productName, shortDescription } from '../constants.js'
import { registryDelete, registryGet, registryNotify, registrySet } from './association_commands.js'

// The icon files that lie beside the installed executable, by kind.
export const documentIcons = {
  image: 'document-image.ico',
  video: 'document-video.ico',
  audio: 'document-audio.ico',
  other: 'document-sheet.ico',
}

const classes = 'Software\\Classes\\'
const capabilities = `Software\\${productName}\\Capabilities`

export const programIdentifier = (type) => `${productName}${type}`

// A kind's icon reference: its document icon when the file is there, else
// the executable's own first icon.
async function iconReference(kind, executable) {
  const icon = `${dirname(executable)}/${documentIcons[kind] ?? documentIcons.other}`
  try {
    await diskStat(icon)
    return `${shownPath(icon)},0`
  } catch {
    return `${shownPath(executable)},0`
  }
}

// Registers every opened type, one registry command at a time, makes the
// program the default of the types answered "yes" and takes it back from the
// others; answers the number of values changed. The desktop is told only
// when something changed. `answers` maps each opened type to its answer, in
// table order; `executable` is the program's path in page form.
export async function associationsRegister(answers, executable) {
  const system = shownPath(executable)
  const fileName = basename(executable)
  const command = `"${system}" "%1"`
  const applications = `${classes}Applications\\${fileName}`
  let changed = 0
  const set = async (key, name, value) => {
    if (await registrySet(key, name, value)) changed += 1
  }

  const icons = {}
  for (const type of Object.keys(answers)) {
    const kind = typeRow(type).kind
    icons[kind] ??= await iconReference(kind, executable)
  }

  for (const [type, answer] of Object.entries(answers)) {
    const program = programIdentifier(type)
    await set(`${classes}${program}`, '', typeRow(type).type)
    await set(`${classes}${program}\\DefaultIcon`, '', icons[typeRow(type).kind])
    await set(`${classes}${program}\\shell\\open\\command`, '', command)
    await set(`${classes}${type}\\OpenWithProgids`, program, '')
    await set(`${applications}\\SupportedTypes`, type, '')
    await set(`${capabilities}\\FileAssociations`, type, program)
    if (answer === 'yes') {
      await set(`${classes}${type}`, '', program)
    } else if ((await registryGet(`${classes}${type}`, '')) === program) {
      // Only our own default is taken back; another program's stays.
      if (await registryDelete(`${classes}${type}`, '')) changed += 1
    }
  }

  await set(applications, 'FriendlyAppName', productName)
  await set(`${applications}\\shell\\open\\command`, '', command)
  await set(capabilities, 'ApplicationName', productName)
  await set(capabilities, 'ApplicationDescription', shortDescription)
  await set('Software\\RegisteredApplications', productName, capabilities)

  if (changed > 0) await registryNotify()
  return changed
}
