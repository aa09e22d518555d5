// The user's known folders in page form.

import { knownFolder } from '../bridge.js'
import { pagePath } from './platform.js'

// The Pictures folder, where the open boxes start; "" when the shell cannot say.
export async function picturesFolder() {
  try {
    const path = await knownFolder('Pictures')
    return typeof path === 'string' ? pagePath(path) : ''
  } catch {
    return ''
  }
}
