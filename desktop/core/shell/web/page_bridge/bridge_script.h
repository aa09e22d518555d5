#pragma once
// The page side of the bridge, run in the page's own world before any of the
// page's scripts. It is called with the native transport and answers the
// function that delivers events. Answers and events are data: JSON is
// parsed, never run.

namespace page_bridge {

inline constexpr const char* bridge_script = R"js(
(function (native, label) {
  'use strict'
  const listeners = new Map()

  function call(kind, name, args) {
    let text
    try {
      text = JSON.stringify(args === undefined ? {} : args)
    } catch (error) {
      return Promise.reject('invoke: the arguments of ' + name + ' are not JSON: ' + error)
    }
    if (typeof text !== 'string') return Promise.reject('invoke: the arguments of ' + name + ' are not JSON')
    return native.invoke(kind, String(name), text)
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') throw new TypeError('listen: the handler must be a function')
    const name = String(event)
    if (!listeners.has(name)) listeners.set(name, new Set())
    const entry = { handler }
    listeners.get(name).add(entry)
    return () => { listeners.get(name)?.delete(entry) }
  }

  function deliver(event, payloadJson) {
    const handlers = listeners.get(event)
    if (!handlers || handlers.size === 0) return
    let payload
    try {
      payload = JSON.parse(payloadJson)
    } catch (error) {
      console.error('bridge: the payload of ' + event + ' is not JSON', error)
      return
    }
    for (const entry of [...handlers]) {
      try {
        entry.handler(payload)
      } catch (error) {
        console.error('bridge: a listener of ' + event + ' failed', error)
      }
    }
  }

  const vamu = Object.freeze({
    invoke: (name, args) => call('command', name, args),
    listen,
    // The shell's own operations by name ("window.show", "path.home").
    shell: (name, args) => call('builtin', name, args),
    windowLabel: () => label,
    homeFolder: () => call('builtin', 'path.home', {}),
    window: Object.freeze({
      show: () => call('builtin', 'window.show', {}),
    }),
  })
  Object.defineProperty(window, 'vamu', { value: vamu, enumerable: true })
  return deliver
})
)js";

}  // namespace page_bridge
