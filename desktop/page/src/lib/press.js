// A press of the left button becomes a drag of the window once the pointer
// has moved this far from it along either axis; short of that, its release
// is a click.

export const dragThreshold = 4 // css pixels

export const isDrag = (press, x, y) => Math.abs(x - press.x) >= dragThreshold || Math.abs(y - press.y) >= dragThreshold
