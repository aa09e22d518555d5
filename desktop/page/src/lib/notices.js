// What the window tells the user it set aside or cannot do on their behalf:
// a damaged settings file kept under another name, a log that cannot be
// written. Each stands once, for the window's life, at the top of the contact
// sheet and the settings view; unlike a settings file the window cannot use,
// none of them makes the settings last only as long as the window.

import { reactive } from 'vue'

export const windowNotices = reactive([])

// Adds the notice unless the window already shows it.
export function noticeOnce(text) {
  if (!windowNotices.includes(text)) windowNotices.push(text)
}
