// The page's path functions: POSIX rules, "/" the only separator. A
// backslash stays an ordinary character of a name, as it is on Linux, so
// drive-letter paths reach these only in page form (`pagePath`).

import posix from 'path-browserify'

export const { basename, dirname, join, normalize } = posix
