// The core's window-bound commands, one wrapper each. Every one acts on the
// calling window and answers the core's answer or failure unchanged.

import { invoke } from '../bridge.js'
import { pagePath } from '../lib/platform.js'

// What the window was made for ("Video", or "").
export const windowNote = () => invoke('window_note')
// The files the window was opened with; the core answers them once.
export const openFiles = () => invoke('open_files')
// A new window in a copy of the program, with a note.
export const windowNew = (note) => invoke('window_new', { note })
// The web engine's version text.
export const windowEngine = () => invoke('window_engine')

// The visible frame {x, y, width, height} in css pixels.
export const windowFrame = () => invoke('window_frame')
export const windowFrameSet = (frame) => invoke('window_frame_set', { frame })
export const windowFullscreenEnter = () => invoke('window_fullscreen_enter')
export const windowFullscreenLeave = () => invoke('window_fullscreen_leave')
// Moves the window with the mouse until the button is released.
export const windowDrag = () => invoke('window_drag')
export const windowTitleHide = () => invoke('window_title_hide')
export const windowConstraintLift = () => invoke('window_constraint_lift')

// The video child window, in backing pixels but for make (see the audio panel).
export const windowVideoMake = (rectangle) => invoke('window_video_make', rectangle)
export const windowVideoPlace = (rectangle) => invoke('window_video_place', rectangle)
export const windowVideoDrop = () => invoke('window_video_drop')

// The menu bar's commands; they do nothing on this platform.
export const menuText = (id, text) => invoke('menu_text', { id, text })
export const menuEnable = (menu, item, enabled) => invoke('menu_enable', { menu, item, enabled })
export const menuAnswer = (items) => invoke('menu_answer', { items })
export const menuWaiting = () => invoke('menu_waiting')
export const touchBlock = (on) => invoke('touch_block', { on })

// Texts the core writes at exit (the settings file among them).
export const desktopExitHold = (path, text) => invoke('desktop_exit_hold', { path, text })
// The program's own executable, in page form.
export const pathsExecutable = async () => pagePath(await invoke('paths_executable'))
