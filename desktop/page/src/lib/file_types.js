// The page's table of file types: every extension it knows, whether the
// program handles it, what kind of media it is, which engines can draw or play
// it, how the contact sheet shows it, and its names. The queries below decide,
// for the platform the page runs on, what counts as a picture, which decoder
// makes a thumbnail or a whole picture, what is media for the player, and which
// types the program opens.

import { fileTypeAbouts } from './file_type_abouts.js'
import { platformName } from './platform.js'
import { shown } from './shown.js'

export const kinds = ['image', 'video', 'audio', 'playlist', 'subtitle', 'cue', 'animation']
// "webkit", "edge" and "gtk" are the web engines of the Mac, Windows and Linux;
// "imageio" and "wic" the Mac's and Windows' own picture decoders.
export const renderTags = ['webkit', 'edge', 'gtk', 'imageio', 'wic', 'mpv']
export const platforms = ['mac', 'windows', 'linux']

export const pageEngine = { mac: 'webkit', windows: 'edge', linux: 'gtk' }
export const nativeEngine = { mac: 'imageio', windows: 'wic', linux: undefined }

// Types the core draws on a platform whatever its engines: a drawing is a
// document that embeds pictures and multiplies its own work, so on Linux the
// core draws it apart, in a bounded child, and the web engine that draws the
// window never gets its bytes.
export const drawnByTheCore = { mac: [], windows: [], linux: ['.svg'] }

const type = (extension, enabled, reach, kind, render, contactSheet, mime, typeName, title) => [extension, {
  extension,
  enabled,
  reach,
  kind,
  mime,
  type: typeName,
  title,
  render: render === '' ? [] : render.split(' '),
  contactSheet,
  about: fileTypeAbouts[extension],
}]

// Keyed by the extension in lower case with its dot, in the table's order.
export const fileTypes = Object.fromEntries([
  type('.bmp', true, 2, 'image', 'webkit edge gtk imageio wic', 'canvas', 'image/bmp', 'BMP Image', 'Lossless image'),
  type('.dib', true, 2, 'image', 'webkit edge gtk imageio', 'canvas', 'image/bmp', 'DIB Image', 'Lossless image'),
  type('.gif', true, 3, 'image', 'webkit edge gtk', 'img', 'image/gif', 'GIF Image', 'Image with transparency and animation'),
  type('.jpg', true, 3, 'image', 'webkit edge gtk imageio wic', 'canvas', 'image/jpeg', 'JPG Image', 'Image'),
  type('.jpeg', true, 3, 'image', 'webkit edge gtk imageio wic', 'canvas', 'image/jpeg', 'JPEG Image', 'Image'),
  type('.jpe', true, 2, 'image', 'webkit edge gtk imageio wic', 'canvas', 'image/jpeg', 'JPE Image', 'Image'),
  type('.jfif', true, 2, 'image', 'webkit edge gtk imageio wic', 'canvas', 'image/jpeg', 'JFIF Image', 'Image'),
  type('.png', true, 3, 'image', 'webkit edge gtk imageio wic', 'canvas', 'image/png', 'PNG Image', 'Lossless image with transparency'),
  type('.svg', true, 3, 'image', 'webkit edge gtk', 'img', 'image/svg+xml', 'SVG Image', 'Vector image with transparency'),
  type('.avif', true, 2, 'image', 'webkit edge imageio mpv', 'canvas', 'image/avif', 'AVIF Image', 'Image with transparency'),
  type('.webp', true, 3, 'image', 'webkit edge gtk imageio', 'canvas', 'image/webp', 'WebP Image', 'Image with transparency and animation'),
  type('.pcx', false, 1, 'image', 'mpv', 'chip', 'image/vnd.zbrush.pcx', 'PCX Image', 'Lossless image'),
  type('.tga', true, 1, 'image', 'imageio mpv', 'canvas', 'image/x-tga', 'TGA Image', 'Lossless image with transparency'),
  type('.tif', true, 2, 'image', 'webkit imageio wic mpv', 'canvas', 'image/tiff', 'TIF Image', 'Lossless image with transparency'),
  type('.tiff', true, 2, 'image', 'webkit imageio wic mpv', 'canvas', 'image/tiff', 'TIFF Image', 'Lossless image with transparency'),
  type('.pict', true, 1, 'image', 'imageio', 'canvas', 'image/x-pict', 'PICT Image', 'Image'),
  type('.pct', true, 1, 'image', 'imageio', 'canvas', 'image/x-pict', 'PCT Image', 'Image'),
  type('.iff', false, 1, 'image', 'mpv', 'chip', 'image/x-ilbm', 'IFF Image', 'Image'),
  type('.lbm', false, 1, 'image', 'mpv', 'chip', 'image/x-ilbm', 'LBM Image', 'Image'),
  type('.wmf', false, 1, 'image', '', 'chip', 'image/wmf', 'WMF Image', 'Vector image'),
  type('.emf', false, 1, 'image', '', 'chip', 'image/emf', 'EMF Image', 'Vector image'),
  type('.psd', true, 2, 'image', 'imageio mpv', 'canvas', 'image/vnd.adobe.photoshop', 'PSD Image', 'Layered image with transparency'),
  type('.heic', true, 3, 'image', 'webkit imageio', 'canvas', 'image/heic', 'HEIC Image', 'Image'),
  type('.heif', true, 2, 'image', 'webkit imageio', 'canvas', 'image/heif', 'HEIF Image', 'Image'),
  type('.dng', true, 1, 'image', 'imageio', 'canvas', 'image/x-adobe-dng', 'DNG Image', 'Camera raw image'),
  type('.cr2', true, 1, 'image', 'imageio', 'canvas', 'image/x-canon-cr2', 'CR2 Image', 'Camera raw image'),
  type('.nef', true, 1, 'image', 'imageio', 'canvas', 'image/x-nikon-nef', 'NEF Image', 'Camera raw image'),
  type('.arw', true, 1, 'image', 'imageio', 'canvas', 'image/x-sony-arw', 'ARW Image', 'Camera raw image'),
  type('.mp4', true, 3, 'video', 'webkit edge mpv', 'canvas', 'video/mp4', 'MP4 Video', 'Video'),
  type('.mov', true, 3, 'video', 'webkit edge mpv', 'canvas', 'video/quicktime', 'MOV Video', 'Video'),
  type('.avi', true, 3, 'video', 'mpv', 'canvas', 'video/x-msvideo', 'AVI Video', 'Video'),
  type('.mpg', true, 3, 'video', 'webkit mpv', 'canvas', 'video/mpeg', 'MPG Video', 'Video'),
  type('.mpeg', true, 3, 'video', 'webkit mpv', 'canvas', 'video/mpeg', 'MPEG Video', 'Video'),
  type('.asf', true, 1, 'video', 'mpv', 'canvas', 'video/x-ms-asf', 'ASF Video', 'Video'),
  type('.wmv', true, 3, 'video', 'mpv', 'canvas', 'video/x-ms-wmv', 'WMV Video', 'Video'),
  type('.rm', true, 2, 'video', 'mpv', 'canvas', 'application/vnd.rn-realmedia', 'RM Video', 'Video'),
  type('.rmvb', true, 2, 'video', 'mpv', 'canvas', 'application/vnd.rn-realmedia-vbr', 'RMVB Video', 'Video'),
  type('.flv', true, 3, 'video', 'mpv', 'canvas', 'video/x-flv', 'FLV Video', 'Video'),
  type('.m4v', true, 2, 'video', 'webkit edge mpv', 'canvas', 'video/x-m4v', 'M4V Video', 'Video'),
  type('.3gp', true, 1, 'video', 'webkit mpv', 'canvas', 'video/3gpp', '3GP Video', 'Video'),
  type('.mkv', true, 3, 'video', 'mpv', 'canvas', 'video/matroska', 'MKV Video', 'Video'),
  type('.webm', true, 3, 'video', 'webkit edge gtk mpv', 'canvas', 'video/webm', 'WebM Video', 'Video'),
  type('.ogv', true, 2, 'video', 'gtk mpv', 'canvas', 'video/ogg', 'OGV Video', 'Video'),
  type('.vob', true, 2, 'video', 'mpv', 'canvas', 'video/mpeg', 'VOB Video', 'Video'),
  type('.m2ts', true, 1, 'video', 'mpv', 'canvas', 'video/mp2t', 'M2TS Video', 'Video'),
  type('.divx', true, 1, 'video', 'mpv', 'canvas', 'video/x-msvideo', 'DivX Video', 'Video'),
  type('.qt', true, 1, 'video', 'webkit edge mpv', 'canvas', 'video/quicktime', 'QT Video', 'Video'),
  type('.mpe', true, 1, 'video', 'mpv', 'canvas', 'video/mpeg', 'MPE Video', 'Video'),
  type('.ts', true, 1, 'video', 'mpv', 'canvas', 'video/mp2t', 'TS Video', 'Video'),
  type('.mts', true, 1, 'video', 'mpv', 'canvas', 'video/mp2t', 'MTS Video', 'Video'),
  type('.dv', true, 1, 'video', 'gtk mpv', 'canvas', 'video/x-dv', 'DV Video', 'Video'),
  type('.3g2', true, 1, 'video', 'webkit mpv', 'canvas', 'video/3gpp2', '3G2 Video', 'Video'),
  type('.f4v', true, 1, 'video', 'webkit edge mpv', 'canvas', 'video/mp4', 'F4V Video', 'Video'),
  type('.ogm', true, 1, 'video', 'mpv', 'canvas', 'video/ogg', 'OGM Video', 'Video'),
  type('.nsv', true, 1, 'video', 'mpv', 'canvas', 'video/x-nsv', 'NSV Video', 'Video'),
  type('.bik', true, 1, 'video', 'mpv', 'canvas', 'video/vnd.radgamettools.bink', 'BIK Video', 'Video'),
  type('.wtv', true, 1, 'video', 'mpv', 'canvas', 'video/x-ms-wtv', 'WTV Video', 'Video'),
  type('.dvr-ms', true, 1, 'video', 'mpv', 'canvas', 'video/x-ms-dvr', 'DVR-MS Video', 'Video'),
  type('.dat', true, 2, 'video', 'mpv', 'canvas', 'video/mpeg', 'DAT Video', 'Video'),
  type('.swf', false, 1, 'animation', '', 'chip', 'application/vnd.adobe.flash.movie', 'SWF Animation', 'Interactive animation'),
  type('.wav', true, 2, 'audio', 'webkit edge gtk mpv', 'chip', 'audio/wav', 'WAV Audio', 'Lossless audio'),
  type('.aiff', true, 2, 'audio', 'webkit mpv', 'chip', 'audio/aiff', 'AIFF Audio', 'Lossless audio'),
  type('.aif', true, 2, 'audio', 'webkit mpv', 'chip', 'audio/aiff', 'AIF Audio', 'Lossless audio'),
  type('.mid', false, 2, 'audio', '', 'chip', 'audio/midi', 'MID Audio', 'Music as notes'),
  type('.midi', false, 2, 'audio', '', 'chip', 'audio/midi', 'MIDI Audio', 'Music as notes'),
  type('.mod', false, 2, 'audio', '', 'chip', 'audio/x-mod', 'MOD Audio', 'Music as samples and patterns'),
  type('.s3m', false, 1, 'audio', '', 'chip', 'audio/x-s3m', 'S3M Audio', 'Music as samples and patterns'),
  type('.xm', false, 1, 'audio', '', 'chip', 'audio/x-xm', 'XM Audio', 'Music as samples and patterns'),
  type('.it', false, 1, 'audio', '', 'chip', 'audio/x-it', 'IT Audio', 'Music as samples and patterns'),
  type('.mp3', true, 3, 'audio', 'webkit edge gtk mpv', 'chip', 'audio/mpeg', 'MP3 Audio', 'Audio'),
  type('.ra', true, 2, 'audio', 'mpv', 'chip', 'audio/vnd.rn-realaudio', 'RA Audio', 'Audio'),
  type('.wma', true, 2, 'audio', 'mpv', 'chip', 'audio/x-ms-wma', 'WMA Audio', 'Audio'),
  type('.ogg', true, 3, 'audio', 'webkit edge gtk mpv', 'chip', 'audio/ogg', 'OGG Audio', 'Audio'),
  type('.m4a', true, 3, 'audio', 'webkit edge mpv', 'chip', 'audio/mp4', 'M4A Audio', 'Audio'),
  type('.aac', true, 2, 'audio', 'webkit edge mpv', 'chip', 'audio/aac', 'AAC Audio', 'Audio'),
  type('.flac', true, 3, 'audio', 'webkit edge gtk mpv', 'chip', 'audio/flac', 'FLAC Audio', 'Lossless audio'),
  type('.opus', true, 2, 'audio', 'webkit edge gtk mpv', 'chip', 'audio/ogg', 'Opus Audio', 'Audio'),
  type('.mp2', true, 1, 'audio', 'gtk mpv', 'chip', 'audio/mpeg', 'MP2 Audio', 'Audio'),
  type('.ac3', true, 2, 'audio', 'mpv', 'chip', 'audio/ac3', 'AC3 Audio', 'Audio'),
  type('.dts', true, 1, 'audio', 'mpv', 'chip', 'audio/vnd.dts', 'DTS Audio', 'Audio'),
  type('.ape', true, 1, 'audio', 'mpv', 'chip', 'audio/x-ape', 'APE Audio', 'Lossless audio'),
  type('.wv', true, 1, 'audio', 'gtk mpv', 'chip', 'audio/x-wavpack', 'WV Audio', 'Lossless audio'),
  type('.m4p', false, 2, 'audio', '', 'chip', 'audio/mp4', 'M4P Audio', 'Audio'),
  type('.amr', true, 1, 'audio', 'mpv', 'chip', 'audio/amr', 'AMR Audio', 'Audio'),
  type('.au', true, 2, 'audio', 'webkit gtk mpv', 'chip', 'audio/basic', 'AU Audio', 'Audio'),
  type('.snd', true, 1, 'audio', 'webkit gtk mpv', 'chip', 'audio/basic', 'SND Audio', 'Audio'),
  type('.voc', true, 1, 'audio', 'mpv', 'chip', 'audio/x-voc', 'VOC Audio', 'Audio'),
  type('.669', false, 1, 'audio', '', 'chip', 'audio/x-669', '669 Audio', 'Music as samples and patterns'),
  type('.mka', true, 1, 'audio', 'edge mpv', 'chip', 'audio/matroska', 'MKA Audio', 'Audio'),
  type('.rmi', false, 1, 'audio', '', 'chip', 'audio/midi', 'RMI Audio', 'Music as notes'),
  type('.m3u', false, 2, 'playlist', '', 'chip', 'audio/x-mpegurl', 'M3U Playlist', 'Playlist'),
  type('.m3u8', false, 2, 'playlist', '', 'chip', 'application/vnd.apple.mpegurl', 'M3U8 Playlist', 'Playlist'),
  type('.pls', false, 2, 'playlist', '', 'chip', 'audio/x-scpls', 'PLS Playlist', 'Playlist'),
  type('.cue', false, 2, 'cue', '', 'chip', 'application/x-cue', 'CUE Sheet', 'Track list for a disc image'),
  type('.xspf', false, 2, 'playlist', '', 'chip', 'application/xspf+xml', 'XSPF Playlist', 'Playlist'),
  type('.srt', false, 2, 'subtitle', '', 'chip', 'application/x-subrip', 'SRT Subtitles', 'Subtitles'),
])

const rows = Object.values(fileTypes)

export function typeRow(extension) {
  return Object.hasOwn(fileTypes, extension) ? fileTypes[extension] : undefined
}

function checkPlatform(platform) {
  if (!platforms.includes(platform)) throw new Error(`expected mac, windows or linux: ${shown(platform)}`)
}

// The engines that may show a kind on a platform, best first: for pictures
// the platform's own decoder, then its web engine; libmpv for video and audio.
export function engineOrder(platform, kind) {
  checkPlatform(platform)
  if (kind === 'image') return [nativeEngine[platform], pageEngine[platform]].filter(Boolean)
  if (kind === 'video' || kind === 'audio') return ['mpv']
  return []
}

export function usableEngines(row, platform) {
  return engineOrder(platform, row.kind).filter((engine) => row.render.includes(engine))
}

const enabledImage = (extension) => {
  const row = typeRow(extension)
  return row && row.enabled && row.kind === 'image' ? row : undefined
}

const coreDraws = (row, platform) => drawnByTheCore[platform].includes(row.extension)

// How the contact sheet makes a thumbnail: "img" (the web engine's own image
// element), "native" (the core decodes and fits it), "page" (the page decodes
// and scales it), or "" when it cannot. A type the core draws on the platform
// is "native" there.
export function thumbnailKind(extension, platform = platformName()) {
  const row = enabledImage(extension)
  if (!row) return ''
  const engines = usableEngines(row, platform)
  if (coreDraws(row, platform)) return 'native'
  const page = engines.includes(pageEngine[platform])
  if (page && row.contactSheet === 'img') return 'img'
  if (nativeEngine[platform] && engines.includes(nativeEngine[platform])) return 'native'
  return page ? 'page' : ''
}

// How a whole picture is decoded on a table: by the web engine first ("img"),
// else by the core ("native"), else not at all ("").
export function pictureKind(extension, platform = platformName()) {
  const row = enabledImage(extension)
  if (!row) return ''
  const engines = usableEngines(row, platform)
  if (coreDraws(row, platform)) return 'native'
  if (engines.includes(pageEngine[platform])) return 'img'
  if (nativeEngine[platform] && engines.includes(nativeEngine[platform])) return 'native'
  return ''
}

// The window a file opens in: "Video" for every video type, on or off.
export function windowKind(extension) {
  return typeRow(extension)?.kind === 'video' ? 'Video' : 'Browse'
}

// The extensions the program opens and offers in the file associations.
export function openedTypes(platform = platformName()) {
  return rows.filter((row) => row.enabled && usableEngines(row, platform).length > 0).map((row) => row.extension)
}

// The picture rows: what folder listings and the folder search count as
// pictures, with the MIME type their entries carry.
export function pictureTypes(platform = platformName()) {
  return rows.filter((row) => row.enabled && row.kind === 'image' && usableEngines(row, platform).length > 0)
}

// The extension from the last "." of a path, lower-cased; "" without one.
export function pathExtension(path) {
  const dot = path.lastIndexOf('.')
  return dot < 0 || path.indexOf('/', dot) >= 0 ? '' : path.slice(dot).toLowerCase()
}

// Whether the player takes the file: a video or audio type that an engine on
// the platform plays.
export function isMedia(path, platform = platformName()) {
  const row = typeRow(pathExtension(path))
  return Boolean(row) && (row.kind === 'video' || row.kind === 'audio') && usableEngines(row, platform).length > 0
}

// Every video extension, for the inventory's media probes.
export function videoExtensions() {
  return rows.filter((row) => row.kind === 'video').map((row) => row.extension)
}
