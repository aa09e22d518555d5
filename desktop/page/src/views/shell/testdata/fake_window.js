// A fake of what the window module injects as `window.vamu`: every command
// and shell operation is recorded in `order` and answered from `answers` (a
// value, or a function of the arguments that may throw); events are sent
// with `emit`.

export const monitor = {
  x: 0, y: 0, width: 1920, height: 1080, work: { x: 0, y: 0, width: 1920, height: 1040 }, scale: 1,
}

const defaults = () => ({
  'path.home': '/home/u',
  disk_read: () => {
    throw 'No such file or directory (os error 2)'
  },
  menu_waiting: '',
  'window.current_monitor': monitor,
  'window.cursor_position': { x: 300, y: 300 },
  'window.states': { visible: true, minimized: false, maximized: false, fullscreen: false, focused: true },
  window_frame: { x: 10, y: 20, width: 1000.4, height: 700.6 },
  uptime_process: { process: 800, main: 780 },
  memory_report: { processes: [{ kind: 'host', bytes: 1000 }] },
  'path.known_folder': '/home/u/Pictures',
  disk_stat: { is_dir: false },
  dialog_open: [],
})

export function fakeWindow(order) {
  const calls = []
  const answers = defaults()
  const listeners = new Map()

  async function answer(name, args) {
    order.push(name)
    calls.push([name, args])
    const given = answers[name]
    return typeof given === 'function' ? given(args) : (given ?? null)
  }

  const vamu = {
    invoke: answer,
    shell: answer,
    listen(event, handler) {
      order.push(`listen:${event}`)
      if (!listeners.has(event)) listeners.set(event, new Set())
      listeners.get(event).add(handler)
      return () => listeners.get(event).delete(handler)
    },
    homeFolder: () => answer('path.home', {}),
    windowLabel: () => 'window-1',
    listening: () => order.push('listening'),
  }

  return {
    vamu,
    calls,
    answers,
    // The arguments of every call of a command, in order.
    argumentsOf: (name) => calls.filter(([called]) => called === name).map(([, args]) => args),
    emit(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler(payload)
    },
  }
}

// Whether `expected` appears in `list` in this order, perhaps with other
// entries between.
export function inOrder(list, expected) {
  let at = -1
  for (const item of expected) {
    at = list.indexOf(item, at + 1)
    if (at < 0) return false
  }
  return true
}
