// The media library's versions: {mpv, api, ffmpeg}.
import { invoke } from '../../bridge.js'

export const mediaVersion = () => invoke('media_version')
