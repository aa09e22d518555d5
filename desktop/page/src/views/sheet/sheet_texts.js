// The contact sheet's own texts.

export const previousLabel = '\u2039 Previous'
export const topOfDisk = 'the top of the disk'
export const nextLabel = 'Next \u203a'
export const endOfDisk = 'the end of the disk'

export const welcomeLines = {
  made: ['A multimedia file manager designed', 'with privacy and precision in mind'],
  browse: 'Browse ',
  knownFolders: ['Desktop', 'Documents', 'Downloads'],
  choose: 'choose a ',
  folder: 'folder',
  orOpen: ', or open a ',
  file: 'file',
  keys: ['S key for settings and options,', 'H key for quick help,'],
  guide: 'and web-based ',
  guideLink: 'User Guide',
}

// Under the lines that name a settings file the window cannot use.
export const settingsUnsaved = 'so the settings changed in this window last only until it closes'
