// What each row of the memory table means, shown beside it while the pointer
// is over the row. Rows are known by their hint key: a report's figure, a
// detail's name, a process's kind, or one of the sheet's own rows.

import { platformName } from '../../lib/platform.js'
import { productName } from '../../lib/product.js'

export const overviewHint = `What this computer has, what is in use, what ${productName} takes of that, and what the thumbnails take of ${productName}, each as a share of the row outside it. Every row under the ${productName} row is one process: the core process that holds the window, the web renderer that runs the page, and the helpers the web engine starts beside it for the network and for drawing. Point at a row to read what it is and how it is counted.`

const gpuOnWindows = "WebView2's GPU process, where the engine rasterizes and composites, shared by every webview in the same browser instance. Every thumbnail at Medium or larger is a texture here, and on a machine with its own graphics card those textures sit in the card's memory, which no process counts; the Thumbnails row counts them exactly. Read as its private working set, Task Manager's Memory column."

const gpuElsewhere = "WebKitGTK's GPU process, where the engine composites the page when it draws with the graphics card; not every machine starts one. Textures that sit in a graphics card's own memory are counted by no process; the Thumbnails row counts them exactly. Read as its private memory, the pages no other process shares."

const hints = {
  installed: 'The memory this computer was built with, as the system reports it: on a Mac the amount installed, and on Windows the amount the firmware lists, which is the number on the box. Everything below is a share of this.',
  used: "What everything running on this computer is using right now, counted the way Activity Monitor's Memory Used and Task Manager's In use count it. On a Mac that is app memory plus wired plus compressed, and on Windows the total less what is available.",
  available: 'What the system says an application could take right now without pushing anything out. On a Mac the total less what is in use; on Windows the system\'s own available figure.',
  'App Memory': 'Memory that applications hold for themselves, as a Mac counts it.',
  'Wired Memory': 'Memory a Mac\'s kernel keeps for itself and never moves out.',
  Compressed: 'Memory a Mac has compressed to make room, counted at its compressed size.',
  'Cached Files': 'Files a Mac keeps in memory because they were read recently; not counted as in use.',
  'Swap Used': 'Memory a Mac has written out to disk to make room.',
  Committed: 'Memory programs have been promised, whether it sits in memory or in the page file. Task Manager shows it as Committed, and it can exceed what is in use.',
  'Commit limit': 'The most that can be promised at once: physical memory plus the page file. Task Manager shows the two as Committed, this one second.',
  Cached: "Files the system keeps in memory because they were read recently, handed to any application that asks. Task Manager's Cached.",
  vamu: `Every process of ${productName} added up from the rows below it. The system charges each process separately, so this is the sum of what each one holds for itself.`,
  host: `${productName}'s core process, started when the program launched: it holds the window, the settings and the log, and each thumbnail's bytes while they pass to the page. The page itself is not counted here, so it stays small. Read as its private memory, the pages no other process shares.`,
  'web content': "A Mac's web renderer process, where the page runs.",
  renderer: "The web renderer, WebKitGTK's web process, where the page runs: its script, its components, the document, every decoded picture and every canvas's drawing live there, so the contact sheet's memory is charged to it, apart from the textures of accelerated canvases, which the GPU process holds. One per window. Read as its private memory, the pages no other process shares.",
  browser: "The web view's browser process, which starts and manages the others, one per data folder and so shared by every window of the program, each window being a process of its own. Read as its private memory.",
  utility: 'A WebView2 utility process, for networking, storage, audio and the like, started as the page needs it and shared like the browser process. Read as its private working set.',
  'sandbox helper': 'A WebView2 helper process, read as its private working set.',
  plugin: 'A WebView2 plugin process, read as its private working set.',
  'plugin broker': 'A WebView2 plugin process, read as its private working set.',
  thumbnails: `What the sheet's thumbnails cost, as ${productName} counts them itself: each one a canvas it sized, width times height in screen pixels times four bytes, summed over every bucket. Exact, and the only figure here that is counted rather than asked of the system. These bytes live in the web renderer or the GPU process, never in the core process, which only passes each thumbnail through.`,
  counts: 'How many buckets the sheet holds and how many thumbnails are in them, with the thumbnail size and the fit chosen in settings. Change those in settings, press S to come back, and watch the rows above follow.',
  read: 'What the pager asked of the disk for this page: how many folders were read to cut these buckets and to find the pages before and after, by the core and the page together, and the time those reads took added up (not the time the page took to show). Every folder passed costs one directory read, so a stretch of disk with few pictures reads as many folders, and the figure tells whether a cache of listings would pay.',
}

// Linux's own words for the rows whose texts above speak of the other
// systems: the /proc/meminfo fields the core reads, what `free` calls them,
// and WebKitGTK's processes.
const linuxHints = {
  installed: 'The memory this computer was built with, as Linux reports it: the memory blocks the kernel has online, listed under /sys/devices/system/memory, which comes close to the number on the box; where those are not listed, MemTotal in /proc/meminfo, the total that free shows, which leaves out what the firmware and the kernel keep for themselves. Everything below is a share of this.',
  used: 'What everything running on this computer is using right now, counted the way free counts its used column: MemTotal less MemAvailable, both from /proc/meminfo. Files cached in memory are not counted, since the kernel gives them up as soon as an application needs the room.',
  available: "What the system says an application could take right now without pushing anything out to swap: MemAvailable in /proc/meminfo, the kernel's own estimate of free memory plus the cache it can drop, which free shows as available.",
  Committed: 'Memory programs have been promised, whether it sits in memory or in swap: Committed_AS in /proc/meminfo. Linux hands out a page only when a program first touches it, so this can exceed what is in use, and the limit below too.',
  'Commit limit': 'The most the kernel would promise at once if it held to a limit: swap plus half of the physical memory, or the share vm.overcommit_ratio names; CommitLimit in /proc/meminfo. Linux holds to it only when vm.overcommit_memory is 2, so otherwise Committed may pass it.',
  Cached: "Files the kernel keeps in memory because they were read recently, most of it given to any application that needs the room: Cached in /proc/meminfo, the larger part of free's buff/cache column. Not counted as in use.",
  utility: "WebKitGTK's network process, WebKitNetworkProcess: it fetches what the page loads and keeps its storage, started with the page's first request. Read as its private memory, the pages no other process shares.",
  'sandbox helper': "A helper process of WebKitGTK's, read as its private memory, the pages no other process shares.",
  plugin: "A plugin process of WebKitGTK's, read as its private memory, the pages no other process shares.",
  'plugin broker': "A plugin process of WebKitGTK's, read as its private memory, the pages no other process shares.",
}

// The hint of a row's key; the overview for a key without one (a process
// kind the table does not know, say).
export function memoryHint(key, platform = platformName()) {
  if (key === 'gpu') return platform === 'windows' ? gpuOnWindows : gpuElsewhere
  if (platform === 'linux' && Object.hasOwn(linuxHints, key)) return linuxHints[key]
  return Object.hasOwn(hints, key) ? hints[key] : overviewHint
}
