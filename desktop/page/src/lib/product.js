// The program's names as the page's texts and file names use them: the
// product name in sentences, the package name in file names ("vamu.toml",
// "vamu-temp").

export const productName = 'Vamu'
export const packageName = 'vamu'
