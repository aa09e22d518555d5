#pragma once
// The picture library's functions that the decoder calls, as one table.
//
// The library is loaded at the first decode, not at start: it brings about a
// hundred shared libraries that every process would otherwise load (the
// worker roles, each test, each copy of a launch burst) for nothing.
//
// Threads: the table is immutable once loaded; any thread may call through
// it. Errors: the library keeps one error buffer for the whole process; the
// decoder takes it at the call site (vips_error_buffer_copy) and passes only
// texts on.

#include <vips/vips.h>

#include "plim/result.h"

namespace brisol {

#define VAMU_VIPS_FUNCTIONS(X)                                                                               \
  X(vips_init)                                                                                               \
  X(vips_cache_set_max)                                                                                      \
  X(vips_cache_set_max_mem)                                                                                  \
  X(vips_cache_set_max_files)                                                                                \
  X(vips_concurrency_set) X(vips_block_untrusted_set) X(vips_error_buffer_copy)                              \
      X(vips_source_new_from_descriptor) X(vips_jpegload_source) X(vips_pngload_source)                      \
          X(vips_tiffload_source) X(vips_image_new_from_memory) X(vips_image_copy_memory)                    \
              X(vips_image_write) X(vips_image_hasalpha) X(vips_image_get_typeof) X(vips_premultiply)        \
                  X(vips_unpremultiply) X(vips_resize) X(vips_cast) X(vips_gravity) X(vips_flip) X(vips_rot) \
                      X(vips_icc_transform) X(vips_colourspace) X(vips_extract_band) X(vips_bandjoin)        \
                          X(vips_bandjoin2) X(vips_bandjoin_const1) X(vips_linear1) X(vips_multiply)         \
                              X(vips_round) X(vips_image_set_blob_copy) X(g_object_ref) X(g_object_unref)    \
                                  X(g_free) X(g_log_set_handler)

struct VipsApi {
#define VAMU_VIPS_SLOT(name) decltype(&::name) name = nullptr;
  VAMU_VIPS_FUNCTIONS(VAMU_VIPS_SLOT)
#undef VAMU_VIPS_SLOT
};

// The library, loaded and started once per process (cache off, a small
// fixed pool of workers, loaders it marks unsafe blocked, its warnings kept
// off standard error); every later call answers the same table or failure.
plim::Result<const VipsApi*> vips_library();

}  // namespace brisol
