// When an "img" tile's picture is in the web engine, for the hand-over
// (images/engine_handover.js): a picture that ends the engine must be in
// it when it does, or the ending names nobody. The engine reads the file
// when the tile gets its address, but decodes and paints its pixels only
// once the tile is on the screen, and an animation goes on decoding frames
// for as long as it is shown. So a tile is in the engine:
// - from the hand-over that comes before its address until the engine has
//   read the file;
// - while it is in view and not yet painted: its own decode done and
//   `paintFrames` frames after it;
// - while it is in view and animates; once it has shown its frames once
//   through (for as long as images/animation.js reads them to take), it is
//   settled: still in the engine, no longer keeping a suspect waiting.
// A tile gets its address only once it is near the view, so a page of
// thousands off screen puts none of them in the engine.
//
// Display-free: the flow feeds it what the observers, the engine and the
// animation frames say, and carries out what it answers.

// Animation frames in view after its decode by which a picture is painted.
export const paintFrames = 2

export function makeImgPresence() {
  let ready = false // the file's bytes are held
  let near = false
  let inView = false
  let addressed = false
  let loaded = false // the engine has read the file (or failed to)
  let gone = false
  let animation // {animates, playMilliseconds} (images/animation.js), once known
  // The stretch in view: a decode and the frames counted belong to one.
  let stretch = 0
  let decoding = false
  let decoded = false
  let frames = 0
  let playFrom
  let painted = false
  let played = false

  const animates = () => animation?.animates === true

  const wantsAddress = () => !gone && ready && !addressed && (near || inView)
  const wantsDecode = () => !gone && inView && loaded && !decoded && !decoding
  const wantsFrames = () => !gone && inView && loaded && decoded && (!painted || animation === undefined || (animates() && !played))

  // "none", "engine" (in it, counted), or "settled" (in it, drawn once through).
  function engine() {
    if (gone || !ready) return 'none'
    if (!addressed) return wantsAddress() ? 'engine' : 'none'
    if (!loaded) return 'engine'
    if (!inView) return 'none'
    if (!painted || animation === undefined) return 'engine'
    if (!animates()) return 'none'
    return played ? 'settled' : 'engine'
  }

  function leaveView() {
    stretch += 1
    decoding = false
    decoded = false
    frames = 0
    playFrom = undefined
  }

  return {
    engine,
    wantsAddress,
    wantsDecode,
    wantsFrames,
    ready: () => (ready = true),
    near: (is) => (near = is),
    view(is) {
      if (inView && !is) leaveView()
      inView = is
    },
    addressed: () => (addressed = true),
    loaded: () => (loaded = true),
    animation: (known) => (animation = known),
    // Answers the stretch the decode belongs to.
    decodeAsked() {
      decoding = true
      return stretch
    },
    decoded(of) {
      if (of !== stretch) return
      decoding = false
      decoded = true
    },
    // An animation frame at `time` (milliseconds) while frames are wanted.
    frame(time) {
      if (!wantsFrames()) return
      frames += 1
      if (!painted) {
        if (frames >= paintFrames) painted = true
        return
      }
      if (!animates() || played) return
      playFrom ??= time
      if (time - playFrom >= animation.playMilliseconds) played = true
    },
    gone: () => (gone = true),
  }
}
