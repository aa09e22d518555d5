import { describe, expect, it, vi } from 'vitest'

const lines = vi.hoisted(() => [])
vi.mock('../../lib/log.js', async (importOriginal) => {
  const real = await importOriginal()
  return { ...real, logFailure: (context, failure) => lines.push(real.failureText(context, failure)) }
})

const { addPart, call, eventContext, shellHost } = await import('./shell_host.js')

describe('the shell host', () => {
  it('logs a failed step under its context and lets the caller go on', async () => {
    const shell = shellHost({})
    expect(await shell.attempt('shell: a step', () => {
      throw 'refused'
    })).toBe(undefined)
    expect(await shell.act(async () => 7)).toBe(7)
    await shell.act(() => Promise.reject('gone'))
    expect(lines).toEqual(['shell: a step: refused', `${eventContext}: gone`])
  })

  it('asks the views it was given, the one on screen by the state', () => {
    const sheet = { start: () => 'started' }
    const shell = shellHost({ view: (name) => (name === 'Sheet' ? sheet : undefined) })
    shell.state.view = 'Sheet'
    expect(shell.shown()).toBe(sheet)
    expect(call(shell.shown(), 'start')).toBe('started')
    shell.state.view = 'Audio'
    expect(call(shell.shown(), 'start')).toBe(undefined)
    expect(call(sheet, 'onKey')).toBe(undefined)
    expect(shellHost({}).viewOf('Sheet')).toBe(undefined)
  })

  it('refuses a part that offers a name the host already has', () => {
    const shell = shellHost({})
    addPart(shell, { showView: () => {} })
    expect(() => addPart(shell, { showView: () => {} })).toThrow('shell: two parts offer showView')
    expect(() => addPart(shell, { state: {} })).toThrow('shell: two parts offer state')
  })
})
