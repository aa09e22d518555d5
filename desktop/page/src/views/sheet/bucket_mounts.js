// Which of the page's buckets are in the document. A bucket already there
// when the page is remade stays, with its flow, thumbnails and cache holds;
// the buckets new to the page join one an animation frame, so that making a
// page of thousands of cells never holds the page's one thread for long. The
// first new bucket joins at once, so its thumbnails start without waiting,
// unless buckets leave: taking a page of thousands of cells away is itself a
// long step, and the first new bucket waits a frame after it, so that a key
// pressed meanwhile is answered between the two.

import { shallowRef } from 'vue'

// frame(): the promise of the next animation frame.
export function makeBucketMounts(frame) {
  // The keys (bucketKey) of the buckets in the document.
  const mounted = shallowRef(new Set())
  let turn = 0

  // keys: the new page's bucket keys, in order.
  function pageChanged(keys) {
    const mine = ++turn
    const kept = new Set(keys.filter((key) => mounted.value.has(key)))
    const joining = keys.filter((key) => !kept.has(key))
    const leaving = mounted.value.size > kept.size
    if (joining.length > 0 && !leaving) kept.add(joining.shift())
    mounted.value = kept
    const grow = () => {
      if (mine !== turn || joining.length === 0) return
      mounted.value = new Set([...mounted.value, joining.shift()])
      frame().then(grow)
    }
    frame().then(grow)
  }

  return { mounted, pageChanged }
}
