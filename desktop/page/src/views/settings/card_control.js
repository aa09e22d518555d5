// When a file type's card shows and hides. The pointer on a chip shows its
// card after a moment, or at once while another card shows, so that running
// along the chips swaps the card; leaving hides it after a moment, unless the
// pointer reaches the card first. A click pins a card until it is closed.
// One timer serves both delays.

export const showDelay = 300
export const hideDelay = 200

// `card` is the record the view renders: {shown: {extension, anchor, pinned}
// or null}.
export function cardControl(card) {
  let timer = null
  const stop = () => {
    if (timer !== null) clearTimeout(timer)
    timer = null
  }
  const later = (delay, action) => {
    stop()
    timer = setTimeout(() => {
      timer = null
      action()
    }, delay)
  }
  const show = (extension, anchor, pinned) => {
    stop()
    card.shown = { extension, anchor, pinned }
  }
  const close = () => {
    stop()
    card.shown = null
  }
  const pinned = () => card.shown?.pinned === true

  return {
    enterChip(extension, anchor) {
      if (pinned()) return
      if (card.shown) show(extension, anchor, false)
      else later(showDelay, () => show(extension, anchor, false))
    },
    leaveChip() {
      if (pinned()) return
      later(hideDelay, close)
    },
    enterCard() {
      if (!pinned()) stop()
    },
    leaveCard() {
      if (card.shown && !pinned()) later(hideDelay, close)
    },
    clickChip(extension, anchor) {
      if (pinned() && card.shown.extension === extension) close()
      else show(extension, anchor, true)
    },
    clickCard() {
      if (card.shown && !pinned()) show(card.shown.extension, card.shown.anchor, true)
    },
    close,
    // The section is going: no timer may fire after it.
    dispose: stop,
  }
}
