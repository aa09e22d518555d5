// The browsing shell's key table: which keys the Shell takes for itself
// before the view on screen sees them. Rows are tried in order and a key that
// matches a row goes no further. Keys are matched by their value as typed, so
// "h" and not "H".

const choiceInputs = new Set(['radio', 'checkbox'])

// A text field takes every key: an input other than a radio button or a
// check box, a text area, or editable content.
export function isTextField(target) {
  if (!target || typeof target !== 'object') return false
  if (target.isContentEditable) return true
  const tag = typeof target.tagName === 'string' ? target.tagName.toUpperCase() : ''
  if (tag === 'TEXTAREA') return true
  if (tag === 'INPUT') return !choiceInputs.has(String(target.type ?? '').toLowerCase())
  return false
}

const plain = (event) => !event.ctrlKey && !event.metaKey

// What the Shell does with a key press, given the view on screen, whether the
// Shell has the window in full screen, and the platform:
//   "field"      the key belongs to the text field it was typed in
//   "leaveField" Escape in a text field: the field loses the focus
//   "ignored"    Alt was held
//   "close"      close the window
//   "help"       help on and off
//   "gamma"      gamma on and off
//   "video"      a new video window
//   "inventory"  the inventory view and back
//   "gammaUp", "gammaDown"  one gamma step up or down
//   "repeat"     a row that acts once per press matched an auto-repeat
//   "view"       the view on screen has the key
export function keyAction(event, { view, fullscreen, platform }) {
  const { key } = event
  if (isTextField(event.target)) return key === 'Escape' ? 'leaveField' : 'field'
  if (event.altKey) return 'ignored'
  const once = (action) => (event.repeat ? 'repeat' : action)
  if (view === 'Table' && (key === 'Escape' || (key === 'Backspace' && plain(event) && platform !== 'mac'))) {
    return once('close')
  }
  if (!plain(event)) return 'view'
  if (key === 'h') return 'help'
  if (key === 'g') return 'gamma'
  if (key === 'v') return once('video')
  if (key === 't' && view !== 'Table' && !fullscreen) return once('inventory')
  if (key === '+' && event.shiftKey) return 'gammaUp'
  if (key === '_' || (key === '-' && event.shiftKey)) return 'gammaDown'
  return 'view'
}
