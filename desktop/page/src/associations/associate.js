// File associations: which of the types the program opens it should be the
// handler of, for the current user alone. The user's answers live in the
// settings file; what the system really opens each type with is read back,
// so that the settings view can show where the system disagrees and send the
// user to the system's own page, which has the final say.
//
// Each platform brings its own ways: Windows keeps our answers and carries
// them out by registering everything; a Mac keeps the answer itself and is
// asked through its launch service; Linux has none, and the program offers
// nothing there. Only the installed copy registers or takes answers.

import { reactive } from 'vue'
import { pathsExecutable } from '../window/window_commands.js'
import { openedTypes } from '../lib/file_types.js'
import { logLine } from '../lib/log.js'
import { processOpen } from '../lib/machine.js'
import { pagePath, platformName } from '../lib/platform.js'
import { basename, dirname } from '../lib/posix_path.js'
import { productName } from '../lib/product.js'
import { settingsStore } from '../lib/settings.js'
import { answerNames, answersRead, answersWrite } from './answers.js'
import { launchOpens, launchSet, registryGet, registryOpens } from './association_commands.js'
import { associationsRegister } from './windows_registration.js'

const nobody = { name: '', executable: '' }

// What the settings view reads: the answer per opened type, what the system
// opens each with (empty until the first look), and whether this copy is the
// installed one.
export const associationState = reactive({
  platform: platformName(),
  associationAnswers: {},
  openers: {},
  installedCopy: false,
  ownExecutable: '',
})

// Folders compared as Windows compares them: ignoring case, and ignoring the
// separator an install location may end in ("C:\Program Files\Vamu\").
const folderKey = (path) => path.replace(/\/+$/, '').toLowerCase()

export const uninstallKey = `Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${productName}`

// Whether this copy runs from where the installer put it.
export async function installedCheck() {
  const location = await registryGet(uninstallKey, 'InstallLocation')
  if (location === '') return false
  return folderKey(pagePath(location)) === folderKey(dirname(associationState.ownExecutable))
}

const associationPlatforms = {
  windows: {
    keepsAnswers: true,
    look: (type) => registryOpens(type),
    installed: installedCheck,
    async offer() {
      const count = await associationsRegister(associationState.associationAnswers, associationState.ownExecutable)
      return `associate: ${Object.keys(associationState.associationAnswers).length} types registered, ${count} values written`
    },
    async carryOut() {
      await associationsRegister(associationState.associationAnswers, associationState.ownExecutable)
    },
  },
  mac: {
    keepsAnswers: false,
    // The launch service lists the default program first.
    look: async (type) => (await launchOpens(type))[0] ?? nobody,
    // Inside "….app/Contents/MacOS/", in a folder named Applications.
    async installed() {
      const bundle = dirname(dirname(dirname(associationState.ownExecutable)))
      return bundle.endsWith('.app') && basename(dirname(bundle)) === 'Applications'
    },
    offer: async () => '',
    async carryOut(types, answer) {
      if (answer !== 'yes') return
      for (const type of types) await launchSet(type)
    },
  },
}

const currentPlatform = () => associationPlatforms[associationState.platform]

// Association jobs run one at a time, in the order they were queued, each
// after the one before has finished or failed.
let queueTail = Promise.resolve()

export function associationQueue(job) {
  const run = queueTail.then(job)
  queueTail = run.catch(() => {})
  return run
}

// Reads the answers from the settings and, on the installed copy of a
// platform that can associate, offers the program for every opened type.
// Answers the offer's report, or "" when nothing was offered.
export async function associationsStart(platform = platformName()) {
  associationState.platform = platform
  const types = openedTypes(platform)
  const { answers, problems } = answersRead(settingsStore.associations, types)
  for (const problem of problems) logLine(`settings: associations, ${problem}`)
  associationState.associationAnswers = answers
  answersWrite(answers)

  const way = currentPlatform()
  if (!way) return ''
  associationState.ownExecutable = await pathsExecutable()
  associationState.installedCopy = await way.installed()
  if (!associationState.installedCopy) return ''
  return associationQueue(() => way.offer())
}

// Records an answer for each of the extensions and carries it out, then looks
// again; answers when both have run.
export async function associationsAnswer(types, answer) {
  const opened = openedTypes(associationState.platform)
  const way = currentPlatform()
  if (!way || !associationState.installedCopy || !answerNames.includes(answer)
    || !types.every((type) => opened.includes(type))) {
    throw new Error(`cannot answer ${answer} for ${types.join(' ')} here`)
  }
  if (way.keepsAnswers) {
    const answers = { ...associationState.associationAnswers }
    for (const type of types) answers[type] = answer
    associationState.associationAnswers = answers
    answersWrite(answers)
  }
  const carried = associationQueue(() => way.carryOut(types, answer))
  const looked = associationsLook()
  const [carrying, looking] = await Promise.allSettled([carried, looked])
  if (carrying.status === 'rejected') throw carrying.reason
  if (looking.status === 'rejected') throw looking.reason
}

async function look() {
  const way = currentPlatform()
  if (!way) return
  const openers = {}
  for (const type of openedTypes(associationState.platform)) openers[type] = await way.look(type)
  associationState.openers = openers
  if (!associationState.installedCopy || !way.keepsAnswers) return

  // A type given to the program in the system's own dialog is a "yes" now.
  const answers = associationState.associationAnswers
  const taken = Object.keys(answers).filter((type) => answers[type] === 'ask' && opensWithSelf(type))
  if (taken.length === 0) return
  const changed = { ...answers }
  for (const type of taken) changed[type] = 'yes'
  associationState.associationAnswers = changed
  answersWrite(changed)
  logLine(`associate: windows opens ${taken.join(' ')} with ${productName}, so each is now yes`)
  await way.carryOut(taken, 'yes')
}

// Reads again what the system opens each type with; answers when done.
export function associationsLook() {
  return associationQueue(look)
}

const openerOf = (type) => (Object.hasOwn(associationState.openers, type) ? associationState.openers[type] : undefined)

// Whether the system opens the type with this very program.
export function opensWithSelf(type) {
  const opener = openerOf(type)
  if (!opener || opener.executable === '' || associationState.ownExecutable === '') return false
  return pagePath(opener.executable).toLowerCase() === associationState.ownExecutable.toLowerCase()
}

// The name of what opens the type: "" before a look, the product name for
// this program, else the program's friendly name or its executable's name.
export function openerName(type) {
  const opener = openerOf(type)
  if (!opener) return ''
  if (opensWithSelf(type)) return productName
  return opener.name || basename(pagePath(opener.executable))
}

// Whether the system does other than the user answered: a "yes" that opens
// with another program, or a "no" that opens with this one.
export function answerDisagrees(type) {
  if (!associationState.installedCopy || !openerOf(type)) return false
  const answer = associationState.associationAnswers[type]
  if (answer === 'yes') return !opensWithSelf(type)
  if (answer === 'no') return opensWithSelf(type)
  return false
}

// The opened types, sorted, whose opener is of the same kind as this one's,
// when there are two or more; openers without a kind have none.
export function sameOpenerTypes(type) {
  const kind = openerOf(type)?.kind
  if (!kind) return []
  const same = openedTypes(associationState.platform).filter((other) => openerOf(other)?.kind === kind).sort()
  return same.length >= 2 ? same : []
}

export const defaultAppsAddress = `ms-settings:defaultapps?registeredAppUser=${encodeURIComponent(productName)}`

// Opens the system's page of default programs, where it has the final say.
export function openDefaultApps() {
  return processOpen(defaultAppsAddress)
}
