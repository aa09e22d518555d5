// Where a window's page stands: the folder model's folder and picture, and
// the contact sheet's page as its first bucket's place (folder and index).
// The page hands it down to the window module whenever it changes; a page
// that starts again after its web process ended asks for it, and the window
// comes back at that folder and page rather than at the welcome text.

const isPath = (value) => typeof value === 'string' && value.trim() !== ''

// The place of a page showing `bucket` first (a PageBucket, or none), with
// the model's folder and picture; undefined while the sheet shows no page.
export function pagePlace(folder, image, bucket) {
  if (!bucket || !isPath(bucket.folder)) return undefined
  return {
    folder: isPath(folder) ? folder : '',
    image: isPath(image) ? image : '',
    page: { folder: bucket.folder, index: Number.isSafeInteger(bucket.index) && bucket.index > 0 ? bucket.index : 0 },
  }
}

// A place as the window module gave it back, checked: undefined for none or
// for anything that is not one.
export function keptPlace(value) {
  if (!value || typeof value !== 'object' || !value.page || typeof value.page !== 'object') return undefined
  return pagePlace(value.folder, value.image, value.page)
}
