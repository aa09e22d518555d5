// Thin wrappers of the core's disk commands: each passes its arguments to the
// command of the same name and answers its answer, or rejects with its
// failure text.

import { invoke } from '../bridge.js'

export const diskRead = (path) => invoke('disk_read', { path })
export const diskWrite = (path, data) => invoke('disk_write', { path, data })
export const diskReaddir = (path) => invoke('disk_readdir', { path })
export const diskPeek = (path, extensions) => invoke('disk_peek', { path, extensions })
export const diskStat = (path) => invoke('disk_stat', { path })
export const diskAppend = (path, text) => invoke('disk_append', { path, text })
export const diskFindFolders = (from, forward, extensions, want, examine) =>
  invoke('find_folders', { from, forward, extensions, want, examine })
export const panelResolution = () => invoke('panel_resolution')
