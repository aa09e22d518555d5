#pragma once
// The messages between the window module (the program's process) and the
// page bridge (in WebKit's web process), carried by WebKit's own channel
// between the two, which no other process can reach.
//
// page -> program, each answered once:
//   "invoke" (sss): kind ("command" or "builtin"), name, arguments as JSON
// answers:
//   "json" (s): a JSON text        "failure" (s): the failure text
//   "raw" (ay): bytes, for small answers
//   "raw-fd" (t) + one descriptor: a sealed memory file of that many bytes,
//                for large answers (one copy each side, no chunking)
// program -> page:
//   "event" (ss): event name, payload as JSON
//   "ping" (no parameters): answered at once with "ping" by the page's web
//           process, whose main thread runs the page: a page that answers
//           none is held by its engine (page_answers.h)
// web-process initialisation data (a{sv}): "label" (s): the window's label

#include <cstddef>

namespace shell_protocol {

inline constexpr const char* invoke = "invoke";
inline constexpr const char* json = "json";
inline constexpr const char* failure = "failure";
inline constexpr const char* raw = "raw";
inline constexpr const char* raw_fd = "raw-fd";
inline constexpr const char* event = "event";
inline constexpr const char* ping = "ping";

inline constexpr const char* kind_command = "command";
inline constexpr const char* kind_builtin = "builtin";

// Raw answers at least this long travel in a memory file.
inline constexpr std::size_t raw_fd_from = 64 * 1024;

// The page's origin: only pages from it may call the program.
inline constexpr const char* page_scheme = "vamu";
inline constexpr const char* page_origin = "vamu://localhost";
inline constexpr const char* page_address = "vamu://localhost/index.html";

}  // namespace shell_protocol
