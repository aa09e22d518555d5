// The governor: at most four jobs at once on each kind of resource, so that a
// page of thousands of thumbnails fills in steadily instead of flooding the
// disk, the core or the page. Jobs of one resource start in the order they
// were queued, each after the code that queued it has finished.

import { shown } from '../lib/shown.js'

// File reads of the image cache.
export const diskResource = 'disk'
// thumbnail_render and thumbnail_natural, which the core runs on its pool.
export const coreResource = 'core computation'
// Decoding and scaling in the page.
export const webResource = 'web computation'

export const governorLimit = 4

// One `GovernedResource` per name, made on first use and kept for the page's
// life: {running, waiting: [{work, resolve, reject}]}.
const resources = new Map()

function resourceNamed(name) {
  let resource = resources.get(name)
  if (!resource) {
    resource = { running: 0, waiting: [] }
    resources.set(name, resource)
  }
  return resource
}

function pump(resource) {
  while (resource.running < governorLimit && resource.waiting.length > 0) {
    const job = resource.waiting.shift()
    resource.running += 1
    const settled = () => {
      resource.running -= 1
      pump(resource)
    }
    // Started from a microtask: never inside the caller's own call, and a
    // work that throws rejects like one that fails later.
    Promise.resolve()
      .then(job.work)
      .then(
        (value) => {
          job.resolve(value)
          settled()
        },
        (failure) => {
          job.reject(failure)
          settled()
        },
      )
  }
}

// Queues the work (a function answering a result or a promise of one) on the
// named resource; answers a promise of its result or its failure.
export function govern(name, work) {
  if (typeof name !== 'string' || name.trim() === '') {
    return Promise.reject(new Error(`governor: expected the name of a resource: ${shown(name)}`))
  }
  if (typeof work !== 'function') {
    return Promise.reject(new Error(`governor: expected a function of work for ${name}: ${shown(work)}`))
  }
  const resource = resourceNamed(name)
  return new Promise((resolve, reject) => {
    resource.waiting.push({ work, resolve, reject })
    pump(resource)
  })
}

// How busy a resource is now: {running, waiting}.
export function governorLoad(name) {
  const resource = resources.get(name)
  return { running: resource?.running ?? 0, waiting: resource?.waiting.length ?? 0 }
}
