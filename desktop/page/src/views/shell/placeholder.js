// A stand-in for a view that is not built yet: its name, centred in its place.

import { defineComponent, h } from 'vue'

export function placeholder(name, { mounted } = {}) {
  return defineComponent({
    name: `${name}Placeholder`,
    inheritAttrs: false,
    mounted,
    render: () => h('div', { class: 'myPlaceholder myMono', 'data-view': name }, name),
  })
}
