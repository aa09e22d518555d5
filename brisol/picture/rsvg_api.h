#pragma once
// The drawing library's functions (librsvg, and the cairo and GLib calls
// around it) that the drawing child calls, as one table.
//
// Loaded by the drawing child alone, before it fences itself in: the
// window's process never loads the library, so no drawing is ever parsed
// there.
//
// Threads: the table is immutable once loaded. Errors: the library's GError
// becomes a text at the call site.

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "plim/result.h"

namespace brisol {

#define VAMU_RSVG_FUNCTIONS(X)                                                                             \
  X(rsvg_handle_new_from_data)                                                                             \
  X(rsvg_handle_set_dpi)                                                                                   \
  X(rsvg_handle_get_intrinsic_size_in_pixels) X(rsvg_handle_get_intrinsic_dimensions)                      \
      X(rsvg_handle_render_document) X(cairo_image_surface_create_for_data) X(cairo_surface_status)        \
          X(cairo_surface_flush) X(cairo_surface_destroy) X(cairo_create) X(cairo_status) X(cairo_destroy) \
              X(g_object_unref) X(g_error_free)

struct RsvgApi {
#define VAMU_RSVG_SLOT(name) decltype(&::name) name = nullptr;
  VAMU_RSVG_FUNCTIONS(VAMU_RSVG_SLOT)
#undef VAMU_RSVG_SLOT
};

// The library, loaded once per process; every later call answers the same
// table or failure.
plim::Result<const RsvgApi*> rsvg_library();

}  // namespace brisol
