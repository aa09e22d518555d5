#pragma once
// Whether a short file is a run of sound frames of a kind the media library
// reads raw: MPEG audio frames (Layers I to III), AC-3 or E-AC-3 frames.
//
// A run starts at the file's first frame, at most half-way in, and from there
// to the file's end holds nothing but frames of that kind and sample rate,
// back to back; at least one is whole, and the last may be cut short. Text
// never holds one (an MPEG frame begins with the byte FF, and AC-3 frames
// chained to the end need their exact lengths). Meant for files a few
// kilobytes long: the work grows with the square of the size, and files
// longer than the scout's tip answer false. Reads only the bytes given.

#include "tarvo/scout/slices.h"

namespace tarvo::scout {

bool is_run_of_sound_frames(Bytes file);

}  // namespace tarvo::scout
