import { describe, expect, it } from 'vitest'
import { isTextField, keyAction } from './keys.js'

const field = (tagName, type) => ({ tagName, type })
const press = (key, extra = {}) => ({ key, target: { tagName: 'DIV' }, ...extra })
const sheet = { view: 'Sheet', fullscreen: false, platform: 'linux' }
const table = { view: 'Table', fullscreen: true, platform: 'linux' }

describe('text fields', () => {
  it.each([
    [field('INPUT', 'text'), true],
    [field('INPUT', 'search'), true],
    [field('INPUT', 'number'), true],
    [field('INPUT', 'radio'), false],
    [field('INPUT', 'checkbox'), false],
    [field('TEXTAREA'), true],
    [{ tagName: 'DIV', isContentEditable: true }, true],
    [field('BUTTON'), false],
    [null, false],
  ])('%j is a text field: %s', (target, expected) => {
    expect(isTextField(target)).toBe(expected)
  })

  it('gives a text field every key, even those the shell takes, and Escape leaves it', () => {
    const target = field('INPUT', 'text')
    for (const key of ['h', 'g', 'v', 't', 'Backspace', '+']) {
      expect(keyAction(press(key, { target, shiftKey: key === '+' }), table)).toBe('field')
    }
    expect(keyAction(press('Escape', { target }), table)).toBe('leaveField')
    expect(keyAction(press('h', { target: field('INPUT', 'checkbox') }), sheet)).toBe('help')
  })
})

describe('the key table', () => {
  it.each([
    ['h', {}, sheet, 'help'],
    ['H', { shiftKey: true }, sheet, 'view'],
    ['h', { ctrlKey: true }, sheet, 'view'],
    ['h', { metaKey: true }, sheet, 'view'],
    ['h', { altKey: true }, sheet, 'ignored'],
    ['Escape', { altKey: true }, table, 'ignored'],
    ['g', {}, table, 'gamma'],
    ['g', { repeat: true }, table, 'gamma'],
    ['v', {}, sheet, 'video'],
    ['v', { repeat: true }, sheet, 'repeat'],
    ['V', { shiftKey: true }, sheet, 'view'],
    ['Escape', {}, table, 'close'],
    ['Escape', { repeat: true }, table, 'repeat'],
    ['Escape', {}, sheet, 'view'],
    ['Backspace', {}, table, 'close'],
    ['Backspace', { ctrlKey: true }, table, 'view'],
    ['Backspace', {}, { ...table, platform: 'mac' }, 'view'],
    ['Escape', {}, { ...table, platform: 'mac' }, 'close'],
    ['t', {}, sheet, 'inventory'],
    ['t', { repeat: true }, sheet, 'repeat'],
    ['t', {}, { view: 'Inventory', fullscreen: false, platform: 'linux' }, 'inventory'],
    ['t', {}, table, 'view'],
    ['t', {}, { view: 'Table', fullscreen: false, platform: 'linux' }, 'view'],
    ['t', {}, { view: 'Audio', fullscreen: true, platform: 'linux' }, 'view'],
    ['+', { shiftKey: true }, table, 'gammaUp'],
    ['+', {}, table, 'view'],
    ['+', { shiftKey: true, ctrlKey: true }, table, 'view'],
    ['_', { shiftKey: true }, table, 'gammaDown'],
    ['-', { shiftKey: true }, table, 'gammaDown'],
    ['-', {}, table, 'view'],
    ['ArrowRight', {}, table, 'view'],
  ])('%s with %j in %j does %s', (key, extra, context, expected) => {
    expect(keyAction(press(key, extra), context)).toBe(expected)
  })
})
