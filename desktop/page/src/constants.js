// The page constants, computed once when the script module loads, from the
// page's copy of the configuration document and the core's manifest text.
import { parse } from 'smol-toml'
import configuration from '../config/app.json'
import manifestText from '../config/package.toml?raw'

const manifest = parse(manifestText)

export const productName = configuration.productName
export const packageName = manifest.package.name
export const shortDescription = configuration.bundle.shortDescription
export const version = configuration.version
export const homepageHost = new URL(configuration.bundle.homepage).host
export const helpAddress = homepageHost + '/help'
// The user guide as the desktop opens it: an address without its scheme
// would be taken for a file's name.
export const helpPage = 'https://' + helpAddress
