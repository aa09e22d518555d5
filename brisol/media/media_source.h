#pragma once
// A look at a file before the media library is given it: what its own bytes
// call for, and what is never handed over.
//
// A FIFO, a socket or a device is refused before anything opens it (the
// library would wait on a FIFO for ever, and a device never ends). A short
// file that is wholly a run of sound frames (one AC-3 frame, an MP3 frame a
// few bytes in, up to six AC-3 or E-AC-3 frames) lets the library take its
// own low-score guess: the library asks for more certainty than a few frames
// give, though its FFmpeg decodes them, and it gives a name's extension the
// same weight as one frame, so a lower bar for every file would let a text
// named .ac3 pass for a sound.
//
// Pure but for the one look (a stat, and for a short file its bytes read
// without waiting); safe from any thread.

#include <string>

#include "brisol/media/mpv_load.h"
#include "plim/result.h"

namespace brisol {

// The per-file options the file's bytes call for (none for most files), or
// "media: not a regular file but a FIFO" (a socket, a character device, a
// block device). A path that cannot be looked at, or is missing, gets none:
// the library then says why it cannot open it.
plim::Result<OptionPairs> source_options(const std::string& path);

}  // namespace brisol
