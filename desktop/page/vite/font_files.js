// The font files the page serves, taken from their npm packages when the
// page is built (never committed), under the names the style sheet asks for.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'

const require = createRequire(import.meta.url)
const packageFolder = (name) => dirname(require.resolve(name + '/package.json'))

const plexStyles = [
  'Thin', 'ThinItalic', 'ExtraLight', 'ExtraLightItalic', 'Light', 'LightItalic', 'Regular', 'Italic',
  'Text', 'TextItalic', 'Medium', 'MediumItalic', 'SemiBold', 'SemiBoldItalic', 'Bold', 'BoldItalic',
]

export function fontFiles() {
  const inter = packageFolder('inter-ui')
  const plex = packageFolder('@ibm/plex-mono')
  return [
    ['fonts/inter/InterVariable.woff2', join(inter, 'variable/InterVariable.woff2')],
    ['fonts/inter/InterVariable-Italic.woff2', join(inter, 'variable/InterVariable-Italic.woff2')],
    ['fonts/inter/LICENSE.txt', join(inter, 'LICENSE.txt')],
    ['fonts/plex/LICENSE.txt', join(plex, 'LICENSE.txt')],
    ...plexStyles.map((style) => [`fonts/plex/IBMPlexMono-${style}.woff2`, join(plex, `fonts/complete/woff2/IBMPlexMono-${style}.woff2`)]),
  ]
}

// A Vite plugin: the fonts join the built page as files of their own.
export function fontFilesPlugin() {
  return {
    name: 'vamu-font-files',
    apply: 'build',
    generateBundle() {
      for (const [fileName, source] of fontFiles()) {
        this.emitFile({ type: 'asset', fileName, source: readFileSync(source) })
      }
    },
  }
}
