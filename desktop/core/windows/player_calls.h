#pragma once
// What the page may ask of its window's player: the options and commands the
// audio view sends, and nothing else.
//
// The page is where untrusted pictures are decoded, so a page taken over must
// not reach the rest of the library through the player: its commands run
// programs ("run", "subprocess"), load scripts, fetch addresses and take raw
// FFmpeg options. An option or a command is admitted by its name and by its
// values; anything else is refused with a failure text before it reaches the
// library. After the page's options the core sets its own, which keep a
// local file local, and no admitted command can change them.
//
// Pure functions, but for `admit_page_command`, which looks at the file a
// loadfile names (a relative name from the working folder); safe from any
// thread.

#include <string>
#include <vector>

#include "brisol/media/mpv_load.h"
#include "plim/result.h"

namespace desktop {

// Every option is one the audio view sets, with a value it sets;
// "media_start: \"name=value\" is not an option the player takes" otherwise.
plim::Result<void> admit_page_options(const brisol::OptionPairs& options);

// The command is one the audio view sends: loadfile of an existing local
// file, set of pause or video-aspect-method to a value the view sets, cycle
// pause, or stop. Answers the command as the library is to be given it: a
// loadfile names its file by the file's absolute path, with the per-file
// options the file's own bytes call for (a short run of sound frames).
plim::Result<std::vector<std::string>> admit_page_command(const std::vector<std::string>& args);

// What the core sets after the page's options, in this order: the options
// every short-lived handle starts with (FFmpeg's demuxers alone, no
// references, ordered chapters or files beside the file loaded, no resumed
// playback), then no web-video helper, no demuxer but those of single files
// and no protocol but local files for the library's demuxers and streams.
const brisol::OptionPairs& player_local_only_options();

}  // namespace desktop
