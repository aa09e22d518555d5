/*
 * Keeps notes in one mutex-guarded list and hands each out once.
 */
#include "desktop/core/windows/window_notes.h"

#include <mutex>
#include <utility>
#include <vector>

namespace desktop {
namespace {

struct WindowNotes {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> notes;  // (label, note) in the order made
};

// Built at the first call, which C++ makes safe even when threads race for it.
WindowNotes& window_notes() {
  static WindowNotes notes;
  return notes;
}

}  // namespace

void add_window_note(const std::string& label, const std::string& note) {
  if (note.empty()) return;
  WindowNotes& held = window_notes();
  std::lock_guard guard(held.lock);
  held.notes.emplace_back(label, note);
}

std::string take_window_note(const std::string& label) {
  WindowNotes& held = window_notes();
  std::lock_guard guard(held.lock);
  // Searches from the oldest, so two notes under one label come out in the order added.
  for (auto it = held.notes.begin(); it != held.notes.end(); ++it) {
    if (it->first == label) {
      // Moved out first, as erase destroys the pair.
      std::string note = std::move(it->second);
      held.notes.erase(it);
      return note;
    }
  }
  return {};
}

}  // namespace desktop
