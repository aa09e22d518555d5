#pragma once
// Replacing a file's content whole: the bytes go to a new file in the same
// folder, which is then renamed over the target. A reader, another process
// writing the same file, or a crash in the middle never sees a file cut short
// or mixed: it sees the old content or the new. Creates no folder.

#include <string>
#include <string_view>

#include "plim/result.h"

namespace brisol {

// Failure: the system's text, " (os error N)".
plim::Result<void> replace_file(const std::string& path, std::string_view bytes);

}  // namespace brisol
