#pragma once
// ExitFiles and OpenFiles: two state objects of the window process.
// ExitFiles holds texts the page wants written at exit (the settings file
// among them); OpenFiles holds the files each window was opened with until
// its page asks for them once.

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace desktop {

struct ExitFiles {
  std::mutex lock;
  std::unordered_map<std::string, std::string> texts;  // path -> text
  // path -> the text the page started from, for the holds that told it: at
  // exit such a file gets only what changed since (held_changes.h).
  std::unordered_map<std::string, std::string> bases;
};

struct OpenFiles {
  std::mutex lock;
  std::unordered_map<std::string, std::vector<std::string>> files;  // window label -> paths
};

// An empty text drops the path's hold. A hold without a base drops an
// earlier hold's base: its text is written whole.
void exit_files_hold(ExitFiles& held, const std::string& path, std::string text,
                     std::optional<std::string> base = std::nullopt);

// Takes every held text out and writes each: a text held with a base puts
// only its changes into the file (held_changes.h), any other is written over
// its file whole (a new file renamed into place; no folder is made). A
// failure is one line on `errors` and the next file is written.
void write_exit_files(ExitFiles& held, std::FILE* errors = stderr);

// An empty list stores nothing; a list replaces an earlier one.
void hold_open_files(OpenFiles& held, const std::string& label, std::vector<std::string> paths);

// The window's list, once; an empty list afterwards and when there is none.
std::vector<std::string> take_open_files(OpenFiles& held, const std::string& label);

}  // namespace desktop
