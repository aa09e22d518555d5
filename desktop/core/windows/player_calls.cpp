#include "desktop/core/windows/player_calls.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "brisol/media/media_source.h"
#include "brisol/media/mpv_text.h"
#include "tarvo/listing/path_kind.h"

namespace desktop {
namespace {

using Values = std::function<bool(std::string_view)>;

Values one_of(std::initializer_list<std::string_view> values) {
  std::vector<std::string_view> kept(values);
  return [kept](std::string_view value) { return std::find(kept.begin(), kept.end(), value) != kept.end(); };
}

// The handle of a window the shell made, as the page was given it.
bool window_handle(std::string_view value) {
  return !value.empty() && value.size() <= 20 &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct PageOption {
  std::string_view name;
  Values values;
};

// The audio view's options and the values it gives them.
const std::vector<PageOption>& page_options() {
  static const std::vector<PageOption> options{
      {"audio-fallback-to-null", one_of({"yes"})},
      {"keepaspect", one_of({"no"})},
      {"audio-display", one_of({"no"})},
      {"keep-open", one_of({"yes"})},
      {"hwdec", one_of({"auto-safe"})},
      {"vid", one_of({"auto", "no"})},
      {"wid", window_handle},
  };
  return options;
}

// The properties the audio view sets, and their values.
const std::vector<PageOption>& page_properties() {
  static const std::vector<PageOption> properties{
      {"pause", one_of({"yes", "no"})},
      {"video-aspect-method", one_of({"container", "ignore"})},
  };
  return properties;
}

bool admitted(const std::vector<PageOption>& table, std::string_view name, std::string_view value) {
  const auto found =
      std::find_if(table.begin(), table.end(), [&](const PageOption& o) { return o.name == name; });
  return found != table.end() && found->values(value);
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) {
    if (!text.empty()) text += ' ';
    text += arg;
  }
  return text;
}

std::unexpected<std::string> not_a_command(const std::vector<std::string>& args) {
  return plim::failure("media_send: " + brisol::quoted_text(joined(args)) +
                       " is not a command the player takes");
}

// The path as the library is to be given it: the file's absolute path, so
// that no text reaches it that it reads as another source by a prefix
// ("http://", "memory://", "edl://", "fd://", "av://", "@", "-"), nor a
// folder, which it plays as a playlist, nor a FIFO, a socket or a device,
// which it reads without end (links followed: the look is the disk
// commands'). A relative path (a file named on the command line) is the file
// in the program's working folder, where the library would look.
plim::Result<std::string> local_file(const std::string& path) {
  if (path.empty() || path.find("://") != std::string::npos) {
    return plim::failure("media_send: loadfile takes the path of a local file, not " +
                         brisol::quoted_text(path));
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return plim::failure("media_send: " + brisol::quoted_text(path) + ": " + error.message());
  const auto kind = tarvo::path_kind(absolute.string());
  if (!kind) return plim::failure("media_send: " + brisol::quoted_text(path) + ": " + kind.error());
  if (*kind == tarvo::PathKind::Missing) {
    return plim::failure("media_send: there is no file to load at " + brisol::quoted_text(path));
  }
  if (*kind == tarvo::PathKind::Folder) {
    return plim::failure("media_send: loadfile takes a file, not the folder " + brisol::quoted_text(path));
  }
  if (*kind != tarvo::PathKind::Regular) {
    const std::string_view name = tarvo::special_file_name(*kind);
    return plim::failure("media_send: loadfile takes a regular file, not " +
                         (name.empty() ? std::string("the file") : "the " + std::string(name)) + " " +
                         brisol::quoted_text(path));
  }
  return absolute.string();
}

// The per-file options of loadfile, as the library writes a list of them.
std::string per_file_options(const brisol::OptionPairs& options) {
  std::string text;
  for (const auto& [name, value] : options) {
    if (!text.empty()) text += ',';
    text += name + "=" + value;
  }
  return text;
}

}  // namespace

plim::Result<void> admit_page_options(const brisol::OptionPairs& options) {
  for (const auto& [name, value] : options) {
    if (!admitted(page_options(), name, value)) {
      return plim::failure("media_start: " + brisol::quoted_text(name + "=" + value) +
                           " is not an option the player takes");
    }
  }
  return {};
}

plim::Result<std::vector<std::string>> admit_page_command(const std::vector<std::string>& args) {
  if (args.empty()) return plim::failure("media_send: the empty command is not a command the player takes");
  const std::string& name = args.front();
  // loadfile's further arguments (where to put the file, per-file options)
  // are refused with the rest.
  if (name == "loadfile" && args.size() == 2) {
    auto path = local_file(args[1]);
    if (!path) return plim::failure(std::move(path.error()));
    auto source = brisol::source_options(*path);
    if (!source) return plim::failure("media_send: " + brisol::quoted_text(args[1]) + ": " + source.error());
    if (source->empty()) return std::vector<std::string>{name, std::move(*path)};
    return std::vector<std::string>{name, std::move(*path), "replace", per_file_options(*source)};
  }
  if (name == "set" && args.size() == 3 && admitted(page_properties(), args[1], args[2])) return args;
  if (name == "cycle" && args.size() == 2 && args[1] == "pause") return args;
  if (name == "stop" && args.size() == 1) return args;
  return not_a_command(args);
}

const brisol::OptionPairs& player_local_only_options() {
  static const brisol::OptionPairs options = [] {
    brisol::OptionPairs all = brisol::base_options();
    const auto& local = brisol::local_only_options();
    all.insert(all.end(), local.begin(), local.end());
    return all;
  }();
  return options;
}

}  // namespace desktop
