#pragma once
// Writing a window's settings changes into its settings file at exit: what
// is written is the file as it stands now with this window's changes put in
// (held_text_merge.h), or nothing when the window changed nothing.
//
// The read, the merge and the write are done under a lock on the file's
// folder that every window's exit takes, so that two windows closing
// together each find the other's changes on disk. A lock that does not come
// within a few seconds (a copy stuck while holding it) is done without: an
// exit is never held back for long.
//
// A file on disk that the merge cannot read keeps its bytes in a copy beside
// it, named as the page names the copy of a damaged file ("<path>.damaged-"
// and the UTC time), before the held text is written in its place; when no
// copy can be made, the file is left as it is. A missing file gets the held
// text whole, and so does anything that is not a regular file, which the
// whole-file write then answers as it always does.
//
// Failures: the whole-file write's texts, or "settings: ..." with the path.
// Called at exit, on the main thread.

#include <string>

#include "plim/result.h"

namespace desktop {

plim::Result<void> write_held_changes(const std::string& path, const std::string& base,
                                      const std::string& held);

}  // namespace desktop
