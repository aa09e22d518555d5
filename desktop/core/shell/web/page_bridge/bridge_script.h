#pragma once
// The page side of the bridge, run in the page's own world before any of the
// page's scripts. It is called with the native transport and answers the
// function that delivers events. Answers and events are data: JSON is
// parsed, never run.
//
// A window hears its events from its first moment: until the page says it
// listens (`listening`), an event nobody listens for yet, and every key
// pressed, is held, in order, and delivered once it does; a key is pressed
// again at the element it was pressed at. The hold is bounded, so that a
// page that never says so keeps no more than a moment's worth.

namespace page_bridge {

inline constexpr const char* bridge_script = R"js(
(function (native, label) {
  'use strict'
  const listeners = new Map()
  // What came before the page listens: {event, payloadJson} or {key, target}.
  const held = []
  const holdAtMost = 256
  let heard = false
  let holdFull = false

  function hold(entry) {
    if (held.length >= holdAtMost) {
      if (!holdFull) console.error('bridge: the page has not listened yet, so later events are not held')
      holdFull = true
      return false
    }
    held.push(entry)
    return true
  }

  const keyFields = ['key', 'code', 'location', 'repeat', 'isComposing', 'ctrlKey', 'shiftKey', 'altKey', 'metaKey']

  // Keys pressed before the page listens are taken here, before anything of
  // the page's sees them; typing into a field still types.
  function holdKey(event) {
    if (heard || holdFull) return
    const init = { bubbles: true, cancelable: true, composed: true }
    for (const field of keyFields) init[field] = event[field]
    if (hold({ key: init, target: event.target })) event.stopImmediatePropagation()
  }
  if (typeof window.addEventListener === 'function') window.addEventListener('keydown', holdKey, true)

  function pressAgain({ key, target }) {
    const at = target && target.isConnected ? target : (document.activeElement || document.body)
    if (!at || typeof at.dispatchEvent !== 'function') return
    try {
      at.dispatchEvent(new KeyboardEvent('keydown', key))
    } catch (error) {
      console.error('bridge: a held key could not be pressed again', error)
    }
  }

  // The page listens from here on: what was held is delivered, in order, to
  // whoever listens now; an event nobody listens for even now goes.
  function listening() {
    if (heard) return
    heard = true
    if (typeof window.removeEventListener === 'function') window.removeEventListener('keydown', holdKey, true)
    for (const entry of held.splice(0)) {
      if (entry.key) pressAgain(entry)
      else dispatch(entry.event, entry.payloadJson)
    }
  }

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

  // An event comes before the page listens: it waits when nobody listens for
  // it yet, or when one of its name is waiting already (to keep their order).
  function deliver(event, payloadJson) {
    if (!heard && !holdFull) {
      const handlers = listeners.get(event)
      const waiting = held.some((entry) => entry.event === event)
      if ((!handlers || handlers.size === 0 || waiting) && hold({ event, payloadJson })) return
    }
    dispatch(event, payloadJson)
  }

  function dispatch(event, payloadJson) {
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
    listening,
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
