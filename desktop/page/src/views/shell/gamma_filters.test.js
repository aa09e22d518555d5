// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest'
import { gammaFilterChange, pointGammaFilter } from './gamma_filters.js'

const filterSvg = ['gammaFilter0', 'gammaFilter1'].map((id) => `<filter id="${id}"><feComponentTransfer>`
  + '<feFuncR type="gamma" exponent="1"/><feFuncG type="gamma" exponent="1"/><feFuncB type="gamma" exponent="1"/>'
  + '</feComponentTransfer></filter>').join('')

const exponents = (id) => [...document.getElementById(id).querySelectorAll('[type="gamma"]')].map((f) => f.getAttribute('exponent'))
const property = () => document.documentElement.style.getPropertyValue('--gamma-filter')

beforeEach(() => {
  document.body.innerHTML = `<svg>${filterSvg}</svg>`
  document.documentElement.style.removeProperty('--gamma-filter')
})

describe('the gamma filters', () => {
  it('writes the filter not in use, points the property at it, and leaves the one on screen alone', () => {
    const state = { index: 0 }
    pointGammaFilter(state, 2)
    expect(state.index).toBe(1)
    expect(exponents('gammaFilter1')).toEqual(['0.5', '0.5', '0.5'])
    expect(exponents('gammaFilter0')).toEqual(['1', '1', '1'])
    expect(property()).toBe('url(#gammaFilter1)')

    pointGammaFilter(state, 1.25)
    expect(state.index).toBe(0)
    expect(exponents('gammaFilter0')).toEqual(['0.8', '0.8', '0.8'])
    expect(exponents('gammaFilter1')).toEqual(['0.5', '0.5', '0.5'])
    expect(property()).toBe('url(#gammaFilter0)')
  })

  it('removes the property at exactly 1 and keeps its place for the next change', () => {
    const state = { index: 0 }
    pointGammaFilter(state, 2)
    pointGammaFilter(state, 1)
    expect(property()).toBe('')
    expect(state.index).toBe(1)
    expect(gammaFilterChange(state, 1.22).index).toBe(0)
  })
})
