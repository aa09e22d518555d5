import { beforeEach, describe, expect, it, vi } from 'vitest'

let governor
beforeEach(async () => {
  vi.resetModules()
  governor = await import('./governor.js')
})

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

// A job whose end the test decides, recording when it started.
function heldJobs(count) {
  const started = []
  const ends = []
  const jobs = Array.from({ length: count }, (_, i) => () => {
    started.push(i)
    return new Promise((resolve, reject) => { ends[i] = { resolve, reject } })
  })
  return { jobs, started, ends }
}

describe('govern', () => {
  it('runs at most four jobs of a resource at once, in the order they were queued', async () => {
    const { jobs, started, ends } = heldJobs(10)
    const answers = Promise.allSettled(jobs.map((job) => governor.govern('disk', job)))
    expect(started).toEqual([]) // never inside the caller's own call
    await settle()
    expect(started).toEqual([0, 1, 2, 3])
    expect(governor.governorLoad('disk')).toEqual({ running: 4, waiting: 6 })
    ends[2].resolve('two')
    await settle()
    expect(started).toEqual([0, 1, 2, 3, 4])
    ends[0].reject('zero failed')
    ends[1].resolve('one')
    await settle()
    expect(started).toEqual([0, 1, 2, 3, 4, 5, 6])
    for (let i = 3; i < 10; i += 1) {
      ends[i].resolve(i)
      await settle()
    }
    const results = await answers
    expect(results.map((r) => r.value ?? r.reason)).toEqual(['zero failed', 'one', 'two', 3, 4, 5, 6, 7, 8, 9])
    expect(governor.governorLoad('disk')).toEqual({ running: 0, waiting: 0 })
  })

  it('keeps each resource to its own four', async () => {
    const disk = heldJobs(6)
    const web = heldJobs(6)
    disk.jobs.forEach((job) => governor.govern(governor.diskResource, job))
    web.jobs.forEach((job) => governor.govern(governor.webResource, job))
    await settle()
    expect([disk.started.length, web.started.length]).toEqual([4, 4])
  })

  it('frees the place of a work that throws, and rejects its caller', async () => {
    const thrown = new Error('work broke')
    const failing = Array.from({ length: 4 }, () => governor.govern('disk', () => { throw thrown }))
    const next = governor.govern('disk', () => 'after')
    const results = await Promise.allSettled(failing)
    expect(results.every((r) => r.status === 'rejected' && r.reason === thrown)).toBe(true)
    expect(await next).toBe('after')
    expect(governor.governorLoad('disk').running).toBe(0)
  })

  it.each([
    [undefined, () => 1, 'governor: expected the name of a resource: undefined'],
    ['  ', () => 1, 'governor: expected the name of a resource:   '],
    [7, () => 1, 'governor: expected the name of a resource: 7'],
    ['disk', 'read', 'governor: expected a function of work for disk: read'],
    ['disk', null, 'governor: expected a function of work for disk: null'],
  ])('refuses a name %j or work %j', async (name, work, message) => {
    await expect(governor.govern(name, work)).rejects.toThrow(message)
  })

  it('names three resources, the core one apart from the other two', () => {
    const names = [governor.diskResource, governor.coreResource, governor.webResource]
    expect(names.slice(0, 1).concat(names.slice(2))).toEqual(['disk', 'web computation'])
    expect(new Set(names).size).toBe(3)
  })
})
