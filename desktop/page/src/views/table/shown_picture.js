// When the picture a table shows leaves the web engine's count (the image
// cache's cacheOnScreen): once it has been on the screen for a frame or two,
// which means the engine has painted it, not only decoded it; and, for an
// animation, once it leaves the screen, which the light table makes it do
// before waiting for a picture that is still loading. An animation shown
// until its frames have played once through is settled meanwhile: still in
// the engine, no longer keeping a suspect waiting.

// A picture counts as painted once it has been on show for this many frames:
// the first frame's callback runs before that frame is painted, the second's
// after.
export const framesToPaint = 2

// Tells the screen handle that its picture was painted, framesToPaint frames
// from now, and, for an animation, that it has played once its frames have
// been on show for as long as they take once through. nextFrame(): the
// promise of the next animation frame's time.
export async function seenPainted(screen, nextFrame) {
  for (let frame = 0; frame < framesToPaint; frame += 1) await nextFrame()
  screen.painted()
  const play = screen.playMilliseconds?.()
  if (play === undefined) return
  const from = await nextFrame()
  for (let time = from; time - from < play; time = await nextFrame()) {
    if (screen.playMilliseconds() === undefined) return // off the screen before it played through
  }
  screen.played()
}

// Whether the shown record (undefined for none, `failed` when the error
// picture stands for it) leaves the screen before the table waits for the
// picture at `path`: an animation, which the engine holds while it is shown,
// when the table would wait for another picture that is not ready; a picture
// the engine must take alone would otherwise wait behind it.
export function leavesBeforeWaiting(shown, failed, path, ready) {
  return Boolean(shown?.animated) && !failed && shown.path !== path && !ready
}

// The width plus height, in device pixels, of a picture of that natural size
// shown whole and centred in a frame of that size ({width, height}, css
// pixels), as the preview shows it.
export function containedSpread(natural, frame, ratio) {
  const scale = Math.min(frame.width / natural.x, frame.height / natural.y)
  return (natural.x + natural.y) * scale * ratio
}
