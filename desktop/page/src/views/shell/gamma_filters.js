// The page's two gamma filters. A change of the gamma rewrites the filter
// not in use and then points --gamma-filter at it, so the filter on screen
// is never edited in place; at exactly 1 the property goes and nothing is
// filtered.

export const gammaFilterIds = ['gammaFilter0', 'gammaFilter1']
export const gammaProperty = '--gamma-filter'

// The filter state {index} and a new gamma give what to change: the filter
// index and exponent to write, and the property's value (undefined removes
// it).
export function gammaFilterChange(state, gamma) {
  if (gamma === 1) return { index: undefined, exponent: undefined, property: undefined }
  const index = 1 - state.index
  return { index, exponent: 1 / gamma, property: `url(#${gammaFilterIds[index]})` }
}

// Applies a change to the document: the three transfer functions of the
// chosen filter (its gamma functions), then the custom property on the document element.
export function pointGammaFilter(state, gamma, document = globalThis.document) {
  const change = gammaFilterChange(state, gamma)
  const style = document.documentElement.style
  if (change.index === undefined) {
    style.removeProperty(gammaProperty)
    return change
  }
  state.index = change.index
  const filter = document.getElementById(gammaFilterIds[change.index])
  for (const channel of filter?.querySelectorAll('[type="gamma"]') ?? []) {
    channel.setAttribute('exponent', String(change.exponent))
  }
  style.setProperty(gammaProperty, change.property)
  return change
}
