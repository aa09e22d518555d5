// The core's registry and launch-service commands, one wrapper each; answers
// and failures pass through unchanged. Keys are paths under the current
// user's hive written with backslashes; the empty value name is the key's
// default value.

import { invoke } from '../bridge.js'

// The value as a text; "" when the key or the value is absent.
export const registryGet = (key, name) => invoke('registry_get', { key, name })
// true when it wrote, false when the value already held exactly this.
export const registrySet = (key, name, value) => invoke('registry_set', { key, name, value })
// true when it deleted the value, false when there was none.
export const registryDelete = (key, name) => invoke('registry_delete', { key, name })
// {name, executable} of what opens the extension (".jpg"); both "" for nothing.
export const registryOpens = (extension) => invoke('registry_opens', { extension })
// Tells the desktop that associations changed.
export const registryNotify = () => invoke('registry_notify')

// A launch service's programs for an extension: [{name, executable, kind}].
export const launchOpens = (extension) => invoke('launch_opens', { extension })
export const launchSet = (extension) => invoke('launch_set', { extension })
