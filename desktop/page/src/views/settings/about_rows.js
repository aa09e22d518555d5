// The About section's rows: the program and what it is built on, each with
// its web site and its version. Versions that must be asked come as answers:
// undefined while asked, {value} once answered, {error} when the question
// failed, whose text then stands in for the version.

import { version as frameworkVersion } from 'vue'
import { homepageHost, productName, version } from '../../constants.js'

export const homeAddress = `https://${homepageHost}`

export const engineNames = { windows: 'WebView2', mac: 'WebKit', linux: 'WebKitGTK' }
const engineSites = {
  windows: 'https://developer.microsoft.com/microsoft-edge/webview2',
  mac: 'https://webkit.org',
  linux: 'https://webkitgtk.org',
}

// The questions' words in the log, after "about: ".
export const aboutQuestions = {
  shell: 'asking the web-view shell its version',
  engine: 'asking the web engine its version',
  media: 'asking the media library its version',
}

// The shell's row before it can name itself.
export const shellFallbackName = 'Web-view shell'

const errorText = (error) => String(error?.message ?? error)

// libmpv says "mpv 0.35.1"; the row is already named.
export const libmpvVersion = (text) => text.replace(/^mpv\s*/, '')

export function aboutRows({ platform, shell, engine, media }) {
  const rows = [{ name: productName, address: homeAddress, version }]
  if (shell) {
    rows.push(shell.error === undefined
      ? { name: shell.value.name, address: homeAddress, version: shell.value.version }
      : { name: shellFallbackName, address: homeAddress, version: errorText(shell.error) })
  }
  if (engine) {
    rows.push({
      name: engineNames[platform],
      address: engineSites[platform],
      version: engine.error === undefined ? engine.value : errorText(engine.error),
    })
  }
  rows.push({ name: 'Vue', address: 'https://vuejs.org', version: frameworkVersion })
  if (media) {
    if (media.error === undefined) {
      rows.push({ name: 'libmpv', address: 'https://mpv.io', version: libmpvVersion(media.value.mpv) })
      rows.push({ name: 'FFmpeg', address: 'https://ffmpeg.org', version: media.value.ffmpeg })
    } else {
      rows.push({ name: 'libmpv', address: 'https://mpv.io', version: errorText(media.error) })
    }
  }
  return rows
}
