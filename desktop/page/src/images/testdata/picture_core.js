// An in-memory core for the picture tests: the tree disk's listing commands,
// plus disk_read, thumbnail_render and thumbnail_natural over pictures
// described by the test. Each call can be held until the test lets it go
// (`core.hold`), and the calls under way are counted per command.
//
// A file's bytes are the JSON of its description padded to its size, so that
// the fake engine (fake_engine.js) can "decode" them; a picture described
// with `png` is a real PNG header of its size instead, which the engine
// cannot decode. A drawing (a path ending ".svg") is drawn at its size times
// thumbnail_natural's `scale`, as the core draws one.

import { fit } from '../../lib/fit.js'
import { treeDisk } from '../../folders/testdata/tree_disk.js'
import { makeReply } from './replies.js'

const encoder = new TextEncoder()

// pictures: {path: {width, height, size, mtime, damaged, blank, failure,
// reply, png}}: `damaged` makes the engine refuse it, `blank` makes the engine
// decode it to its size but draw nothing of it, `undecoded` makes it read
// and sized but never decoded (the engine's decode left pending), `failure` is the core's
// failure text for its thumbnails (a function of the call's arguments, or a
// text), `reply` {width, height} overrides the size the core answers.
export function pictureCore({ pictures = {}, files = [], folders = [] } = {}) {
  const disk = treeDisk({ files: [...Object.keys(pictures), ...files], folders })
  const core = { calls: disk.calls, hold: () => undefined, running: {}, most: {} }

  const picture = (path) => {
    if (!Object.hasOwn(pictures, path)) throw 'No such file or directory (os error 2)'
    return pictures[path]
  }
  const replyOf = (path, size, args) => {
    const p = picture(path)
    const failure = typeof p.failure === 'function' ? p.failure(args) : p.failure
    if (failure) throw failure
    const { width, height } = p.reply ?? size(p)
    return makeReply({ width, height, naturalWidth: p.width, naturalHeight: p.height })
  }
  const textOf = (path) => {
    const p = picture(path)
    const described = { path, width: p.width, height: p.height, damaged: Boolean(p.damaged), blank: Boolean(p.blank) }
    if (p.undecoded) described.undecoded = true
    return encoder.encode(JSON.stringify(described))
  }
  const sizeOf = (path) => Math.max(picture(path).size ?? 1000, textOf(path).length)
  const commands = {
    disk_read: ({ path }) => {
      const bytes = new Uint8Array(sizeOf(path)).fill(32)
      bytes.set(picture(path).png ? pngHeader(picture(path)) : textOf(path))
      return bytes.buffer
    },
    // A picture's size is its padded bytes; anything else (a folder) is the
    // tree disk's to answer.
    disk_stat: (args) =>
      Object.hasOwn(pictures, args.path)
        ? { is_file: true, is_dir: false, is_symlink: false, size: sizeOf(args.path), atime: 0, mtime: 0, birthtime: 0 }
        : listed('disk_stat', args),
    // The core's render size: the fit in css pixels times the backing, never
    // more than the picture.
    thumbnail_render: (args) => replyOf(args.path, (p) => {
      const fitted = fit({ fit: args.fit, width: p.width, height: p.height, beam: args.beam, screenWidth: args.screenWidth, screenHeight: args.screenHeight })
      const width = Math.max(Math.round(fitted.width * args.backingPerCss), 1)
      const height = Math.max(Math.round(fitted.height * args.backingPerCss), 1)
      return Math.max(width, height) >= Math.max(p.width, p.height) ? p : { width, height }
    }, args),
    thumbnail_natural: (args) => replyOf(args.path, (p) => {
      if (args.scale === undefined || !args.path.endsWith('.svg')) return p
      return { width: Math.max(1, Math.round(p.width * args.scale)), height: Math.max(1, Math.round(p.height * args.scale)) }
    }, args),
  }

  const listed = disk.invoke
  disk.hold = () => undefined
  core.invoke = async (name, args) => {
    core.running[name] = (core.running[name] ?? 0) + 1
    core.most[name] = Math.max(core.most[name] ?? 0, core.running[name])
    try {
      if (!Object.hasOwn(commands, name)) return await listed(name, args)
      core.calls.push({ name, ...args })
      await core.hold(name, args)
      return commands[name](args)
    } finally {
      core.running[name] -= 1
    }
  }
  core.count = (name) => core.calls.filter((call) => call.name === name).length
  core.pictures = pictures
  return core
}

const be32 = (value) => [(value >>> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff]

function crc32(values) {
  let c = 0xffffffff
  for (const value of values) {
    c ^= value
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
  }
  return (c ^ 0xffffffff) >>> 0
}

// A PNG's signature, its header of that size and the start of its pixels.
function pngHeader({ width, height }) {
  const ihdr = [0x49, 0x48, 0x44, 0x52, ...be32(width), ...be32(height), 8, 2, 0, 0, 0]
  return Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...be32(13), ...ihdr, ...be32(crc32(ihdr)),
    ...be32(3), 0x49, 0x44, 0x41, 0x54, 1, 2, 3, 0, 0, 0, 0])
}

// Holds every call of the named command until the test opens its gate;
// answers the list of waiting gates, oldest first.
export function holdCalls(core, command) {
  const waiting = []
  core.hold = (name, args) => {
    if (name !== command) return undefined
    return new Promise((open) => waiting.push({ args, open }))
  }
  return waiting
}
