import { describe, expect, test } from 'vitest'
import * as constants from './constants.js'

describe('page constants', () => {
  test('come from the configuration document and the manifest text', () => {
    expect(constants.productName).toBe('Vamu')
    expect(constants.packageName).toBe('vamu')
    expect(constants.version).toBe('0.1.0')
    expect(constants.shortDescription).toBe('A multimedia file manager designed with privacy and precision in mind')
  })
  test('the help address is the home page host and /help, without a scheme', () => {
    expect(constants.helpAddress).toBe(constants.homepageHost + '/help')
    expect(constants.homepageHost).not.toMatch(/[:/]/)
  })
})
