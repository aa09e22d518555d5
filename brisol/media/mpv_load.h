#pragma once
// Short-lived library handles: made with the base options, loaded with a
// deadline on the event waits, and destroyed by the job that made them, or,
// once the deadline has passed, on a thread of their own (the library can
// stay stuck in a source that never answers, and the caller answers now).
//
// Threads: a handle is made, used and destroyed on its caller's thread; the
// only other thread is the one that destroys a handle whose deadline passed,
// never joined and allowed to outlive the job.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "brisol/media/mpv_api.h"
#include "brisol/media/mpv_deadline.h"
#include "plim/result.h"

namespace brisol {

using OptionPairs = std::vector<std::pair<std::string, std::string>>;

// What every probe and frame handle gets first, in this order.
const OptionPairs& base_options();

// What every probe and frame handle gets next: it turns off what the library
// would otherwise load for a player and a handle that probes or grabs one
// frame never uses (configuration files, scripts, on-screen display,
// subtitles, input bindings). A library that refuses one of them still
// makes the handle; it only loads more.
const OptionPairs& quiet_options();

// What every probe and frame handle gets after the quiet options, so that a
// local file stays local and plays its own media only: a file's bytes may
// name other sources (a playlist, an edit list, a concat list, a manifest, a
// session description with addresses to listen on), and a handle follows
// none of them, opens them with no demuxer but those of single files, runs
// no web-video helper and reaches no network. A library that refuses one of
// them makes no handle.
const OptionPairs& local_only_options();

// The FFmpeg demuxers a handle opens files with, each of a single file.
const std::vector<std::string_view>& single_file_formats();

// A handle with the base options, the quiet options, the local-only options,
// then `extra`, each set by a call of its own, then initialised. A refused
// base, local-only or extra option fails the handle; a refused quiet option
// is passed over. Every failure after the library made a handle has
// destroyed it.
plim::Result<mpv_handle*> mpv_make(const MpvApi& api, const OptionPairs& extra);

struct Loaded {};
struct DeadlinePassed {};
struct LoadFailed {
  std::string message;
  bool opened = false;  // the file had loaded when it ended
};
using LoadOutcome = std::variant<Loaded, DeadlinePassed, LoadFailed>;

// Loads `path` and waits for the wanted events in their order, each wait cut
// off by the deadline; the end of the file while waiting fails the load.
LoadOutcome load_and_wait(const MpvApi& api, mpv_handle* handle, const std::string& path, Deadline deadline,
                          const std::vector<mpv_event_id>& wanted);

// Ends a load that did not come through: destroys the handle (on a thread of
// its own after a passed deadline) and answers the failure text.
std::string give_up(const MpvApi& api, mpv_handle* handle, const LoadOutcome& outcome, double seconds);

// The handles whose destruction a passed deadline moved to its own thread and
// that are not destroyed yet (tests wait for them before the process ends).
int detached_destroys_running();

}  // namespace brisol
