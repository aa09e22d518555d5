// A shell host holding the one part under test. The other parts' operations
// are stood in for by mocks, and the views' operations too; each notes its
// name in `order` when called, so a test reads what the part asked of them.

import { vi } from 'vitest'
import { addPart, shellHost } from '../shell_host.js'

// A mock that notes `name` and then does `does` (nothing by default).
export const standIn = (order, name, does = () => undefined) =>
  vi.fn(async (...args) => {
    order.push(name)
    return does(...args)
  })

// Views offering the named operations, noted as "View.operation".
export function fakeViews(order, offered) {
  const views = {}
  for (const [name, operations] of Object.entries(offered)) {
    views[name] = {}
    for (const operation of operations) views[name][operation] = standIn(order, `${name}.${operation}`)
  }
  return views
}

// `standIns` maps the other parts' operation names to what each does; `views`
// names the views the shell may ask for; the rest goes to shellHost.
export function partHost(part, { order, views = {}, standIns = {}, ...given }) {
  const shell = shellHost({
    view: (name) => views[name],
    rendered: async () => order.push('render'),
    frame: async () => order.push('frame'),
    platform: 'linux',
    now: () => 400,
    page: globalThis.window,
    ...given,
  })
  for (const [name, does] of Object.entries(standIns)) shell[name] = standIn(order, name, does)
  addPart(shell, part(shell))
  return shell
}

// Lets every pending promise chain run.
export const settle = async () => {
  for (let i = 0; i < 5; i += 1) await new Promise((resolve) => setTimeout(resolve, 0))
}
