#pragma once
// Which program the desktop opens an extension with, asked of GIO: the
// extension's content type from the shared MIME database, then that type's
// default application (mimeapps.list, else the applications that list it).
// The query reads the user's XDG data and configuration folders, which GLib
// looks up once per process. Safe on any thread; keeps nothing between calls.

#include <string>
#include <string_view>

#include "plim/result.h"

namespace brisol {

// The answer of registry_opens; both texts are empty when no program opens
// the extension.
struct OpensWith {
  std::string name;        // the program's name as the desktop shows it
  std::string executable;  // its executable, an absolute path when it is on PATH
};

// What the query asks for, numbered as the Windows association kinds are.
enum class AssocKind { Executable = 2, FriendlyAppName = 4 };

// The one text; the empty text when no program opens the extension. An
// extension is its leading dot and a name (".jpg"); anything else is opened
// by nothing. Fails with "registry: could not ask what opens {extension},
// windows error 0x{HRESULT}".
plim::Result<std::string> assoc_query(AssocKind kind, std::string_view extension);

// The name, then the executable; a failure of either is the answer.
plim::Result<OpensWith> registry_what_opens(std::string_view extension);

// Tells the desktop that associations changed. Nothing to do here: the
// registry store is ours alone, and GIO watches mimeapps.list and the
// applications folders itself; the desktop's caches (update-desktop-database,
// update-mime-database) belong to whoever installs into them.
void associations_changed();

}  // namespace brisol
