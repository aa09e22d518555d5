// The core's machine commands that several views share: how long the
// process has run, what memory it and the machine use, and handing a file,
// folder or address to the system.

import { invoke } from '../bridge.js'

// {process, main}: milliseconds since the process started and since main began.
export const uptimeProcess = () => invoke('uptime_process')
// The calling window's MemoryReport.
export const memoryReport = () => invoke('memory_report')
export const processOpen = (target) => invoke('process_open', { target })

// The system's open box. Options: folder, either (file or folder), multiple,
// start (a folder), kind and extensions (one filter). Answers the chosen
// paths, an empty list when cancelled.
export const dialogOpen = ({ folder = false, either = false, multiple = false, start = '', kind = '', extensions = [] } = {}) =>
  invoke('dialog_open', { folder, either, multiple, start, kind, extensions })
