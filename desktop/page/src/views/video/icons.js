// The caption buttons' line icons, as the icon set ships them (ISC licence).
import minus from 'lucide-static/icons/minus.svg?raw'
import square from 'lucide-static/icons/square.svg?raw'
import copy from 'lucide-static/icons/copy.svg?raw'
import x from 'lucide-static/icons/x.svg?raw'

export const captionIcons = { minimize: minus, maximize: square, restore: copy, close: x }
