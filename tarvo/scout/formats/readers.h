#pragma once
// The format readers that the recogniser hands a file to, one file each in
// this folder, one row each in the signature order (tarvo/scout/recogniser.cpp).
//
// A reader is called once its signature has matched. It gets the Slices
// (mutably, only `depth` changes) and the Tip being built, sets the Tip's
// format and kind first, then what it finds, and answers an Outcome:
//   - every read goes through the bounded reads of slices.h; a read's Outcome
//     ends the reader with that Outcome unchanged, unless its format passes
//     the failure over;
//   - NotInSlices with an offset of the reader's choosing asks for the second
//     window there (the recogniser then parses again from the start with it);
//   - every walk is bounded (as a rule 256 steps) and every offset sum is
//     checked: Outcome::overflow();
//   - nothing is allocated and nothing copied; messages are fixed texts.
// The recogniser turns the Outcome into the Tip's reading and finishes the
// display size, the orientation turn, the aspect and the date taken.
//
// A format whose reader is not written yet is named by its signature alone:
// its function sets the format and kind and answers Outcome::signature_only().

#include <cstdint>

#include "tarvo/scout/slices.h"
#include "tarvo/scout/tip.h"

namespace tarvo::scout {

// Still pictures.
Outcome parse_jpeg(Slices& slices, Tip& tip);
Outcome parse_png(Slices& slices, Tip& tip);
Outcome parse_gif(Slices& slices, Tip& tip);
Outcome parse_bmp(Slices& slices, Tip& tip);
Outcome parse_tiff_picture(Slices& slices, Tip& tip);
Outcome parse_psd(Slices& slices, Tip& tip);
Outcome parse_webp(Slices& slices, Tip& tip);
// The SVG test: true when a text tip is an SVG document (read only through
// the bounded reads; leaves the Tip alone). parse_svg then names it.
bool is_svg(Slices& slices, const Tip& tip);
Outcome parse_svg(Slices& slices, Tip& tip);

// ISO base media and QuickTime; Matroska and WebM; FLV.
Outcome walk_iso_media(Slices& slices, Tip& tip);
Outcome walk_matroska(Slices& slices, Tip& tip);
Outcome walk_flv(Slices& slices, Tip& tip);

// Other video containers.
Outcome parse_asf(Slices& slices, Tip& tip);
Outcome parse_realmedia(Slices& slices, Tip& tip);
Outcome parse_avi(Slices& slices, Tip& tip);
Outcome parse_mpeg(Slices& slices, Tip& tip, std::uint64_t start);

// Audio.
Outcome parse_ogg(Slices& slices, Tip& tip);
Outcome parse_flac(Slices& slices, Tip& tip, std::uint64_t start);
Outcome parse_mp3(Slices& slices, Tip& tip, std::uint64_t file_size);
Outcome parse_au(Slices& slices, Tip& tip);
Outcome parse_aiff(Slices& slices, Tip& tip);
Outcome parse_wav(Slices& slices, Tip& tip, std::uint64_t file_size);

}  // namespace tarvo::scout
