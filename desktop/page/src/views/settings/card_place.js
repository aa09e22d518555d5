// Where a file type's card goes, in its positioned parent's coordinates: its
// left edge under the chip's, kept inside the parent, and 4 css pixels below
// the chip, or above it when it would come within 8 of the window's bottom.
// Rectangles are {left, top, right, bottom, width, height}, as the page
// measures them in the window.

export const cardGap = 4
export const bottomMargin = 8

export function cardPlacement({ anchor, parent, card, windowHeight }) {
  const left = Math.max(0, Math.min(anchor.left - parent.left, parent.width - card.width))
  const below = anchor.bottom + cardGap
  const top = below + card.height > windowHeight - bottomMargin
    ? anchor.top - cardGap - card.height
    : below
  return { left, top: top - parent.top }
}
