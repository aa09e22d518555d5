#include "brisol/media/mpv_load.h"

#include <fmt/format.h>

#include <atomic>
#include <string_view>
#include <system_error>
#include <thread>

#include "brisol/media/mpv_text.h"

namespace brisol {
namespace {

std::atomic<int> detached_running{0};

void destroy_detached(const MpvApi* api, mpv_handle* handle) {
  api->terminate_destroy(handle);
  detached_running.fetch_sub(1);
}

}  // namespace

const OptionPairs& base_options() {
  static const OptionPairs options{
      {"demuxer", "lavf"},      {"access-references", "no"}, {"ordered-chapters", "no"},
      {"autoload-files", "no"}, {"resume-playback", "no"},
  };
  return options;
}

// Measured with libmpv 0.35.1: a handle left with the library's defaults
// starts four scripts, each a thread with a Lua state of its own, and the
// on-screen console's brings up the font configuration (some sixty files
// read and the font folders looked through, for every handle). Where that
// configuration cannot be read, in the sandbox, it fails at once and says so
// on standard error; where it can, it was most of a probe's time.
const OptionPairs& quiet_options() {
  static const OptionPairs options{
      // No mpv.conf, input.conf or scripts from the user's folders.
      {"config", "no"},
      {"load-scripts", "no"},
      // The built-in scripts.
      {"osc", "no"},
      {"load-stats-overlay", "no"},
      {"load-osd-console", "no"},
      {"load-auto-profiles", "no"},
      // No keys, no on-screen display, no subtitles or cover art looked for
      // beside the file. (No subtitle track is chosen: a probe chooses no
      // track at all, a frame handle says sid=no itself.)
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"osd-level", "0"},
      {"sub-auto", "no"},
      {"cover-art-auto", "no"},
      {"audio-display", "no"},
  };
  return options;
}

// The demuxers of single media files that the file-type table plays, by
// their FFmpeg names (measured with FFmpeg 5.1 on a file of each type).
// Those that open other files are left out: the concat list, HLS and DASH
// manifests, image sequences, IMF compositions, and every playlist and text
// format; whatever else a file probes as is refused as unrecognised. A list
// of those allowed, not of those refused: a later FFmpeg's new demuxer stays
// out until it is added here.
const std::vector<std::string_view>& single_file_formats() {
  static const std::vector<std::string_view> formats{
      // video containers (mov also holds mp4, m4a, 3gp and their kin)
      "mov",
      "matroska",
      "avi",
      "asf",
      "asf_o",
      "flv",
      "live_flv",
      "mpeg",
      "mpegts",
      "mpegvideo",
      "m4v",
      "ogg",
      "rm",
      "dv",
      "nsv",
      "bink",
      "wtv",
      // sound
      "wav",
      "w64",
      "aiff",
      "mp3",
      "aac",
      "loas",
      "flac",
      "ac3",
      "eac3",
      "dts",
      "dtshd",
      "ape",
      "wv",
      "amr",
      "amrnb",
      "amrwb",
      "au",
      "voc",
  };
  return formats;
}

namespace {
std::string lavf_demuxer_options() {
  std::string list;
  for (const std::string_view name : single_file_formats()) {
    if (!list.empty()) list += ',';
    list += name;
  }
  // The brackets keep the list's commas inside the one value.
  return "protocol_whitelist=file,format_whitelist=[" + list + "]";
}
}  // namespace

// Measured with libmpv 0.35.1: a playlist, an HLS list, a PLS list or an
// EDL text (under any name) is followed to the web addresses it names unless
// references are off (the base options turn them off), and a session
// description (SDP) has the library bind UDP on every interface and wait for
// packets until the deadline. The demuxers and the streams of the library's
// FFmpeg take no protocol but local files, which ends the latter at once,
// and the demuxers only the formats of single files: an FFmpeg concat list
// is no reference to the library, and one naming a FIFO held its load for
// ever.
const OptionPairs& local_only_options() {
  static const OptionPairs options{
      {"ytdl", "no"},
      {"demuxer-lavf-o", lavf_demuxer_options()},
      {"stream-lavf-o", "protocol_whitelist=file"},
  };
  return options;
}

plim::Result<mpv_handle*> mpv_make(const MpvApi& api, const OptionPairs& extra) {
  struct Option {
    std::string name;
    std::string value;
    bool required;
  };
  // Every text is checked before the library is asked for anything.
  std::vector<Option> strings;
  strings.reserve(base_options().size() + quiet_options().size() + local_only_options().size() +
                  extra.size());
  for (const auto* pairs : {&base_options(), &quiet_options(), &local_only_options(), &extra}) {
    for (const auto& [name, value] : *pairs) {
      auto c_name = c_string(name);
      if (!c_name) return plim::failure(std::move(c_name.error()));
      auto c_value = c_string(value);
      if (!c_value) return plim::failure(std::move(c_value.error()));
      strings.push_back({std::move(*c_name), std::move(*c_value), pairs != &quiet_options()});
    }
  }
  mpv_handle* handle = api.create();
  if (handle == nullptr) return plim::failure("mpv_create answered null");
  for (const auto& [name, value, required] : strings) {
    const int result = api.set_option_string(handle, name.c_str(), value.c_str());
    if (result < 0 && required) {
      api.terminate_destroy(handle);
      return plim::failure(fmt::format("mpv_set_option_string {}={}: {}", quoted_text(name),
                                       quoted_text(value), mpv_error_text(api, result)));
    }
  }
  const int result = api.initialize(handle);
  if (result < 0) {
    api.terminate_destroy(handle);
    return plim::failure("mpv_initialize: " + mpv_error_text(api, result));
  }
  return handle;
}

LoadOutcome load_and_wait(const MpvApi& api, mpv_handle* handle, const std::string& path, Deadline deadline,
                          const std::vector<mpv_event_id>& wanted) {
  auto c_path = c_string(path);
  if (!c_path) return LoadFailed{std::move(c_path.error())};
  const char* args[] = {"loadfile", c_path->c_str(), nullptr};
  const int result = api.command(handle, args);
  if (result < 0) return LoadFailed{"loadfile: " + mpv_error_text(api, result)};
  bool opened = false;
  for (const mpv_event_id id : wanted) {
    for (;;) {
      const double left = seconds_left(deadline);
      if (left <= 0) return DeadlinePassed{};
      const mpv_event* event = api.wait_event(handle, left);
      if (event == nullptr) continue;
      if (event->event_id == MPV_EVENT_FILE_LOADED) opened = true;
      if (event->event_id == id) break;
      if (event->event_id == MPV_EVENT_END_FILE) {
        const auto* end = static_cast<const mpv_event_end_file*>(event->data);
        if (end != nullptr && end->reason == MPV_END_FILE_REASON_ERROR) {
          return LoadFailed{"the media library could not open it: " + mpv_error_text(api, end->error),
                            opened};
        }
        return LoadFailed{"the file ended before it answered", opened};
      }
    }
  }
  return Loaded{};
}

std::string give_up(const MpvApi& api, mpv_handle* handle, const LoadOutcome& outcome, double seconds) {
  if (const auto* failed = std::get_if<LoadFailed>(&outcome)) {
    api.terminate_destroy(handle);
    return failed->message;
  }
  detached_running.fetch_add(1);
  try {
    std::thread(destroy_detached, &api, handle).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the stuck handle is left alive rather than blocking
    // the caller for as long as the library stays stuck.
    detached_running.fetch_sub(1);
  }
  return fmt::format("no answer within {} seconds", plain_decimal(seconds));
}

int detached_destroys_running() { return detached_running.load(); }

}  // namespace brisol
