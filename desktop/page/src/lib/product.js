// The program's names as the page's texts and file names use them: the
// product name in sentences, the package name in file names ("vamu.toml",
// "vamu-temp"). Both come from the configuration the core reads too.

export { productName, packageName } from '../constants.js'
