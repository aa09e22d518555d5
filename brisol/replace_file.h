#pragma once
// Replacing a file's content whole: the bytes go to a new file in the same
// folder, flushed to the disk, which then takes the target's name in one
// step. A reader, another process writing the same file, a full disk or a
// crash in the middle never leaves a file cut short or mixed: it holds the
// old content or the new. Creates no folder.
//
// A link named as the path is followed (a dangling one too), so that the file
// it names gets the bytes and the link stays a link. The new file keeps the
// old one's permissions; a new one gets `new_file_mode` (0666 unless the
// caller's file is for the user alone) less the umask. A FIFO or a
// device cannot be replaced by a file and is written in place, as before.
// So is a writable file whose folder refuses a new file (a home folder the
// user may not write): the bytes go over the old ones and are flushed.
// On failure the temporary file is gone and the target is as it was, but
// for a write in place that failed half way.

#include <string>
#include <string_view>

#include "plim/result.h"

namespace brisol {

// Failure: the system's text, " (os error N)"; "failed to write whole
// buffer"; or the refusal of a path holding a NUL.
plim::Result<void> replace_file(const std::string& path, std::string_view bytes,
                                unsigned new_file_mode = 0666);

}  // namespace brisol
