// An in-memory disk behind the core's listing commands, for tests: folders
// and files by path, and disk_readdir, disk_peek, disk_stat and find_folders
// as the core answers them (the search in its depth-first order, resumable
// from where it stopped). Any call can be held until the test lets it go.

const byteOrder = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b))

const parentOf = (path) => {
  const trimmed = path.length > 1 ? path.replace(/\/+$/, '') : path
  const slash = trimmed.lastIndexOf('/')
  if (slash < 0 || trimmed === '/') return undefined
  return slash === 0 ? '/' : trimmed.slice(0, slash)
}

const finalName = (path) => path.replace(/\/+$/, '').split('/').at(-1) ?? ''
const joined = (folder, name) => (folder.endsWith('/') ? folder + name : `${folder}/${name}`)
const keyOf = (name) => {
  const dot = name.lastIndexOf('.')
  return dot <= 0 ? '' : name.slice(dot).toLowerCase()
}

// `files`: every file's path ("/photos/a.jpg"); `folders`: extra folders
// that hold no files. Every folder on the way to a file exists.
export function treeDisk({ files = [], folders = [], unreadable = [] } = {}) {
  const tree = new Map([['/', { files: [], folders: new Set() }]])
  const addFolder = (path) => {
    if (tree.has(path)) return
    tree.set(path, { files: [], folders: new Set() })
    const parent = parentOf(path)
    addFolder(parent)
    tree.get(parent).folders.add(finalName(path))
  }
  for (const folder of folders) addFolder(folder)
  for (const file of files) {
    const folder = parentOf(file)
    addFolder(folder)
    tree.get(folder).files.push(finalName(file))
  }
  const refused = new Set(unreadable)

  const disk = {
    calls: [],
    // Answers each call's promise only when this promise (made per call)
    // resolves; by default at once.
    hold: () => undefined,
    listing(path) {
      const folder = tree.get(path.length > 1 ? path.replace(/\/+$/, '') : path)
      if (!folder || refused.has(path)) throw 'No such file or directory (os error 2)'
      return folder
    },
  }

  const peek = (path, extensions) => {
    const folder = disk.listing(path)
    const set = new Set(extensions)
    return {
      files: set.size === 0 ? 0 : folder.files.filter((name) => !name.startsWith('.') && set.has(keyOf(name))).length,
      folders: [...folder.folders].filter((name) => !name.startsWith('.')),
    }
  }

  function findFolders({ from, forward, extensions, want, examine }) {
    const context = { examined: 0, refused: 0 }
    const searchList = (path) => {
      context.examined += 1
      try {
        const { files, folders } = peek(path, extensions)
        return { files, names: [...folders].sort(byteOrder) }
      } catch {
        context.refused += 1
        return { files: 0, names: [] }
      }
    }
    const ancestors = []
    for (let at = parentOf(from); at !== undefined; at = parentOf(at)) ancestors.push(at)
    ancestors.reverse()
    const stack = []
    ancestors.forEach((ancestor, i) => {
      const child = ancestors[i + 1] ?? from
      const name = finalName(child)
      const { files, names } = searchList(ancestor)
      let cursor = names.filter((n) => byteOrder(n, name) < 0).length
      if (forward && names[cursor] === name) cursor += 1
      stack.push({ path: ancestor, files, names, cursor })
    })
    if (forward) {
      const { files, names } = searchList(from)
      stack.push({ path: from, files, names, cursor: 0 })
    }
    const found = []
    const answer = (stopped, done) => ({ folders: found, stopped, done, ...context })
    for (;;) {
      if (stack.length === 0) return answer('', true)
      const top = stack.at(-1)
      if (forward) {
        if (top.cursor >= top.names.length) {
          stack.pop()
          continue
        }
        const child = joined(top.path, top.names[top.cursor])
        top.cursor += 1
        const { files, names } = searchList(child)
        if (files > 0) found.push({ path: child, files })
        if (found.length < want && context.examined < examine) {
          stack.push({ path: child, files, names, cursor: 0 })
          continue
        }
        return answer(child, false)
      }
      if (top.cursor > 0) {
        top.cursor -= 1
        const child = joined(top.path, top.names[top.cursor])
        const { files, names } = searchList(child)
        stack.push({ path: child, files, names, cursor: names.length })
        continue
      }
      stack.pop()
      if (top.files > 0) found.push({ path: top.path, files: top.files })
      if (found.length < want && context.examined < examine) continue
      return answer(top.path, stack.length === 0)
    }
  }

  const commands = {
    disk_readdir: ({ path }) => {
      const folder = disk.listing(path)
      return [
        ...[...folder.folders].map((name) => ({ name, is_file: false, is_dir: true, is_symlink: false, size: 0, mtime: 0 })),
        ...folder.files.map((name) => ({ name, is_file: true, is_dir: false, is_symlink: false, size: 1000, mtime: 0 })),
      ]
    },
    disk_peek: ({ path, extensions }) => peek(path, extensions),
    // A folder, a file of a folder, or nothing there.
    disk_stat: ({ path }) => {
      const folder = tree.has(path)
      const file = !folder && Boolean(tree.get(parentOf(path))?.files.includes(finalName(path)))
      if (!folder && !file) throw 'No such file or directory (os error 2)'
      return { is_file: file, is_dir: folder, is_symlink: false, size: file ? 1000 : 0, mtime: 0 }
    },
    find_folders: findFolders,
  }

  disk.invoke = async (name, args) => {
    disk.calls.push({ name, ...args })
    await disk.hold(name, args)
    if (!Object.hasOwn(commands, name)) throw `no command named ${name}`
    return commands[name](args)
  }
  return disk
}

// A promise with its resolve at hand.
export function gate() {
  let open
  const promise = new Promise((resolve) => { open = resolve })
  return { promise, open }
}
