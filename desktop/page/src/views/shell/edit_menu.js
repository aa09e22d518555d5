// The Edit menu's items follow the text field in focus and the selection.

import { isTextField } from './keys.js'

export const editItems = ['Undo', 'Redo', 'Paste', 'Select All', 'Cut', 'Copy']

function fieldSelection(field) {
  try {
    return typeof field.selectionStart === 'number' && field.selectionEnd > field.selectionStart
  } catch {
    return false // inputs without a text selection (a number field) refuse to say
  }
}

// Whether each Edit item is enabled now, in the order of `editItems`.
export function editStates(document = globalThis.document) {
  const active = document?.activeElement
  const inField = isTextField(active)
  const selection = document?.getSelection?.()
  const selected = (inField && fieldSelection(active)) || Boolean(selection && !selection.isCollapsed && String(selection) !== '')
  return {
    Undo: inField,
    Redo: inField,
    Paste: inField,
    'Select All': inField,
    Cut: inField && selected,
    Copy: selected,
  }
}
