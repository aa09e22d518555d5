// The choices the settings view offers for its radio groups. A label is a
// list of parts, {text} or {text, italic: true}.

import { fitDescriptions, fitNames } from '../../lib/fit.js'
import { productName } from '../../lib/product.js'

const plain = (text) => ({ text })
const italic = (text) => ({ text, italic: true })

const sizeNames = { Small: 'Small', Medium: 'Medium', Large: 'Large', Xl: 'XL' }

// "Small, 120 px": each beam with the length it stands for now.
export function beamChoices(thumbnail) {
  return Object.entries(sizeNames).map(([value, name]) => ({
    value,
    label: [plain(`${name}, ${thumbnail[value.toLowerCase()]} px`)],
  }))
}

export const fitChoices = fitNames.map((value) => ({
  value,
  label: [plain(`${value.replace(/Fit$/, '')}: ${fitDescriptions[value]}`)],
}))

const systemFaces = {
  windows: [plain(': '), italic('Segoe UI'), plain(', with '), italic('Consolas')],
  mac: [plain(': '), italic('San Francisco'), plain(', with '), italic('SF Mono')],
  linux: [],
}

// Linux has no Verdana, so it has no retro faces.
export function faceChoices(platform) {
  const choices = [
    { value: 'system', label: [plain('System fonts'), ...systemFaces[platform]] },
    { value: 'bundled', label: [plain(`${productName} fonts: `), italic('Inter'), plain(', with '), italic('IBM Plex Mono')] },
  ]
  if (platform !== 'linux') {
    choices.push({ value: 'retro', label: [plain('Retro fonts: '), italic('Verdana'), plain(', vibing the 2000s Web')] })
  }
  return choices
}

export const appearanceChoices = [
  { value: 'light', label: [plain('Light')] },
  { value: 'dark', label: [plain('Dark')] },
  { value: 'system', label: [plain('System')] },
]
