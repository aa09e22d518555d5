#pragma once
// What the tests of pictures on the contact sheet share: the photographs
// they put beside a picture, the window worked through X as a person works
// it (a web process that ends takes the WebDriver session's page with it),
// and the log the program writes at its end, read line by line.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/e2e/harness.h"

namespace e2e {

// shared/fixtures/{name} beside the source tree (VAMU_SHARED names another
// place for shared/).
std::filesystem::path shared_fixtures(const std::string& name);

bool have_ffmpeg();

// `count` small photographs, {prefix}photo-01.jpg on (three digits past 99).
bool make_photographs(const std::filesystem::path& folder, const std::string& prefix = "", int count = 12);
std::vector<std::string> photographs(const std::filesystem::path& folder, const std::string& prefix = "",
                                     int count = 12);

// Whether exactly one visible window bears `title`.
bool titled(const Desktop& desktop, const std::string& title);

// The program's one window, once it shows; "" when it never does.
std::string the_window(const Desktop& desktop);

// Opens the Desktop folder from the welcome text.
bool open_desktop(Session& page);

// s shows the settings view (the window's title says so), and Escape goes
// back; answers how long the window took to answer, or -1 ms.
std::chrono::milliseconds answers_s(const Desktop& desktop, const std::string& window,
                                    std::chrono::milliseconds limit = std::chrono::seconds(60));

// The log's lines that hold `text`, each with its line number.
std::vector<std::pair<std::size_t, std::string>> lines_with(const std::string& log, const std::string& text);

// The number of the log's last line that says a web view ended, or 0.
std::size_t last_ending(const std::string& log);

// Whether the log, after line `after`, has a thumb row of `path` whose row
// also holds `text` (a hit, a reason).
bool thumb_after(const std::string& log, std::size_t after, const std::string& path, const std::string& text);

// Closes the window by its frame's keys and answers the log it leaves.
std::string closed_log(const Desktop& desktop, const std::string& window);

// The largest resident size of the page's web processes, in bytes, now.
std::uint64_t web_process_bytes(Session& page);

// Waits until the page's web process has lived `quiet` without an ending,
// for `limit` at most.
bool no_ending_for(const Session& page, std::chrono::seconds quiet, std::chrono::seconds limit);

// The core's line when the window gives its page up.
inline const std::string given_up = "so the window shows a message in place of its page";

}  // namespace e2e
