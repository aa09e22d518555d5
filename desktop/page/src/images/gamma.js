// The page's gamma: one value for every thumbnail and table picture, 1 (no
// filter) at the start of every window. The browsing shell points its gamma
// filter at it; the light table shows it and changes it.

import { ref } from 'vue'
import { settingsStore } from '../lib/settings.js'

export const gammaValue = ref(1)

// Whether table pictures scale without smoothing, false at the start.
export const rasterized = ref(false)

const floored = (value) => Math.max(settingsStore.gamma.floor, value)

// 1 becomes gamma.key; any other value returns to 1.
export function gammaToggle() {
  gammaValue.value = gammaValue.value === 1 ? settingsStore.gamma.key : 1
}

// Steps are rounded to 6 decimals so that repeated steps land on the values
// a user expects (three of 0.2 from 1 give 1.6).
export function gammaStep(step) {
  gammaValue.value = floored(Math.round((gammaValue.value + step) * 1e6) / 1e6)
}

// A drag from `start` that has risen `rise` css pixels of a frame `height`
// high; the whole height adds gamma.drag.
export function gammaDrag(start, rise, height) {
  gammaValue.value = floored(start + (settingsStore.gamma.drag * rise) / height)
}
