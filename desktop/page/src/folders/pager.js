// The contact sheet's pager: it cuts every picture on the disk into pages of
// up to sheet.buckets buckets, each up to bucket.images pictures of one
// folder, in the disk's depth-first order, and looks one page ahead each way
// so that Previous and Next are ready before they are pressed. It keeps only
// places (folder and index) for the pages it has not shown.
//
// Every page change takes a new sequence number; every step that waited on
// the core looks, when it resumes, whether its number is still the newest and
// drops its work when it is not. A page overtaken by a later request thus
// never reaches the screen, and its searches stop at their next call.

import { ref, shallowRef } from 'vue'
import { logLine } from '../lib/log.js'
import { settingsStore } from '../lib/settings.js'
import { shown } from '../lib/shown.js'
import { codeUnitOrder, findFolders, listImages, peekFolder } from './listing.js'
import { failureWords } from '../lib/text.js'

// A search lists at most this many folders per call, so a stale run is
// dropped between calls and the core answers in bounded time.
export const examinePerCall = 1000
// The progress reaches the screen at most four times a second.
export const publishInterval = 250

export const pagerPage = shallowRef([])
export const previousState = ref('none')
export const nextState = ref('none')
export const pagerProgress = shallowRef({ count: 0, milliseconds: 0 })

let firstPlace
let nextPlaces = []
let previousPlaces = []
let shape
let sequence = 0
let foldersRead = 0
let millisecondsReading = 0
let unreadable = 0
let pagesShown = 0
let lastPublish = 0

const bucketImages = () => settingsStore.bucket.images
const sheetBuckets = () => settingsStore.sheet.buckets
const isNewest = (run) => run === sequence

function publish() {
  lastPublish = performance.now()
  pagerProgress.value = { count: foldersRead, milliseconds: Math.round(millisecondsReading) }
}

// Counts folders read for the newest run's page; a stale run's reads are
// not this page's.
function countRead(run, folders, milliseconds) {
  if (!isNewest(run)) return
  foldersRead += folders
  millisecondsReading += milliseconds
  if (performance.now() - lastPublish >= publishInterval) publish()
}

// Asks for the folders with pictures in one direction, handing each to
// `take`, until `want` folders came or the disk ran out that way.
async function searchFolders(run, from, forward, want, take) {
  let left = want
  let at = from
  while (left > 0) {
    const began = performance.now()
    let found
    try {
      found = await findFolders(at, forward, left, examinePerCall)
    } catch (failure) {
      logLine(`pager: could not find the next folders, ${failureWords(failure)}`)
      return
    }
    if (!isNewest(run)) return
    countRead(run, found.examined, performance.now() - began)
    unreadable += found.refused
    for (const folder of found.folders) take(folder.folder, folder.images)
    left -= found.folders.length
    if (found.done) return
    at = found.stopped
  }
}

// The folder's picture count by peeking; a folder that cannot be read holds
// none.
async function peekCount(run, folder) {
  const began = performance.now()
  let images = 0
  try {
    images = (await peekFolder(folder)).images
  } catch (failure) {
    logLine(`pager: could not list a folder, ${failureWords(failure)}`)
  }
  countRead(run, 1, performance.now() - began)
  return images
}

// Up to n places from the place on, in disk order.
async function forwardPlaces(run, place, n) {
  const size = bucketImages()
  const places = []
  const count = await peekCount(run, place.folder)
  if (!isNewest(run)) return places
  for (let index = place.index; index < count && places.length < n; index += size) {
    places.push({ folder: place.folder, index })
  }
  await searchFolders(run, place.folder, true, n - places.length, (folder, images) => {
    for (let index = 0; index < images && places.length < n; index += size) places.push({ folder, index })
  })
  return places
}

// The n places that end just before the place, in disk order; near the top
// of the disk a full page that overlaps the current one. None when nothing
// lies before the place.
async function backwardPlaces(run, place, n, page) {
  const size = bucketImages()
  const places = []
  for (let index = place.index; index > 0 && places.length < n;) {
    index = Math.max(0, index - size)
    places.push({ folder: place.folder, index })
  }
  await searchFolders(run, place.folder, false, n - places.length, (folder, images) => {
    for (let index = Math.floor((images - 1) / size) * size; index >= 0 && places.length < n; index -= size) {
      places.push({ folder, index })
    }
  })
  if (places.length === 0) return places
  places.reverse()
  for (const bucket of page) {
    if (places.length >= n) break
    places.push({ folder: bucket.folder, index: bucket.index })
  }
  return places
}

// listingOf (folder): the promise of the folder's sorted listing.
async function makeBucket(run, place, listingOf) {
  const size = bucketImages()
  const began = performance.now()
  let listing = []
  try {
    listing = await listingOf(place.folder)
  } catch (failure) {
    logLine(`pager: could not list a folder, ${failureWords(failure)}`)
  }
  countRead(run, 1, performance.now() - began)
  return {
    folder: place.folder,
    index: place.index,
    first: place.index + 1,
    total: listing.length,
    files: listing.slice(place.index, place.index + size),
  }
}

async function lookAhead(run) {
  const page = pagerPage.value
  const first = firstPlace
  const last = page.at(-1)
  const n = sheetBuckets()
  const next = last ? await forwardPlaces(run, { folder: last.folder, index: last.index + bucketImages() }, n) : []
  if (!isNewest(run)) return
  nextPlaces = next
  nextState.value = next.length > 0 ? 'ready' : 'none'

  const previous = first ? await backwardPlaces(run, first, n, page) : []
  if (!isNewest(run)) return
  previousPlaces = previous
  previousState.value = previous.length > 0 ? 'ready' : 'none'
  publish()
  if (first) {
    pagesShown += 1
    logLine(`pager: page ${pagesShown}, read ${foldersRead} folders in ${Math.round(millisecondsReading)} ms `
      + `for the page and its look-ahead, ${unreadable} unreadable, `
      + `${next.length > 0 ? 'next ready' : 'nothing after'}, ${previous.length > 0 ? 'previous ready' : 'nothing before'}`)
  }
}

async function showPage(run, places) {
  if (!isNewest(run)) return
  foldersRead = 0
  millisecondsReading = 0
  unreadable = 0
  publish()
  // The page's buckets of one folder share one listing of it: a folder of
  // thousands, listed and sorted once for each of its buckets, held the
  // page's one thread for as many times as long.
  const listings = new Map()
  const listingOf = (folder) => {
    if (!listings.has(folder)) {
      listings.set(folder, listImages(folder).then((images) => images.sort((a, b) => codeUnitOrder(a.path, b.path))))
    }
    return listings.get(folder)
  }
  const buckets = await Promise.all(places.map((place) => makeBucket(run, place, listingOf)))
  if (!isNewest(run)) return
  firstPlace = places[0]
  pagerPage.value = buckets
  shape = { images: bucketImages(), buckets: sheetBuckets() }
  nextPlaces = []
  previousPlaces = []
  const looking = firstPlace ? 'looking' : 'none'
  previousState.value = looking
  nextState.value = looking
  lookAhead(run).catch((failure) => logLine(`pager: looking ahead, ${failureWords(failure)}`))
}

// Makes the page that begins at the folder's first picture, or at the first
// folder after it that holds pictures. With an index, the page begins at the
// bucket that holds the folder's picture of that index (a page the window
// showed before its page started again).
export async function pagerStart(folder, index = 0) {
  if (typeof folder !== 'string' || folder.trim() === '') throw new Error(`pager: expected a folder: ${shown(folder)}`)
  const size = bucketImages()
  const from = Number.isSafeInteger(index) && index > 0 ? Math.floor(index / size) * size : 0
  const run = ++sequence
  const places = await forwardPlaces(run, { folder, index: from }, sheetBuckets())
  await showPage(run, places)
}

export async function pagerNext() {
  if (nextState.value !== 'ready') return
  const run = ++sequence
  await showPage(run, nextPlaces)
}

export async function pagerPrevious() {
  if (previousState.value !== 'ready') return
  const run = ++sequence
  await showPage(run, previousPlaces)
}

// Remakes the page when bucket.images or sheet.buckets changed since it was
// made, from its first bucket's index rounded down to the new bucket size.
export async function pagerRefresh() {
  if (!shape || !firstPlace) return
  if (shape.images === bucketImages() && shape.buckets === sheetBuckets()) return
  const run = ++sequence
  const size = bucketImages()
  const place = { folder: firstPlace.folder, index: Math.floor(firstPlace.index / size) * size }
  const places = await forwardPlaces(run, place, sheetBuckets())
  await showPage(run, places)
}
