// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import ComicTable from './ComicTable.vue'

describe('the comic table', () => {
  it('shows its stub text and nothing else happens on start, keys or resizes', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    const table = mount(ComicTable)
    expect(table.text()).toBe('comic table stub')
    const before = table.html()
    table.vm.start()
    table.vm.onKey(new KeyboardEvent('keydown', { key: 'ArrowRight' }))
    table.vm.onResize()
    expect(table.html()).toBe(before)
    expect(log).toHaveBeenCalledTimes(1)
    log.mockRestore()
  })
})
