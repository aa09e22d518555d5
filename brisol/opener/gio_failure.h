#pragma once
// A GLib error as the opener's failures show it: the error's message, then
// " (os error N)" with the nearest system error number. Takes the error and
// frees it.

#include <glib.h>

#include <string>

namespace brisol {

std::string gio_failure_text(GError* error);

}  // namespace brisol
