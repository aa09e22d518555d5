#include "desktop/core/start/life_events.h"

#include <sys/stat.h>

#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/state/app.h"
#include "desktop/core/state/log_buffer.h"
#include "desktop/core/windows/shell.h"
#include "plim/panic.h"
#include "plim/utf8.h"

namespace desktop {

void window_event_handler(App& app, const std::string& label, WindowEvent) { let_go_of_window(app, label); }

void let_go_of_window(App& app, const std::string& label) {
  if (app.shell != nullptr) app.shell->forget_video_surface(label);
  if (auto player = players_take(*app.players, label)) {
    if (app.pool != nullptr) {
      app.pool->submit([player = std::move(player)]() mutable {
        try {
          close_player_work(std::move(player));
        } catch (const plim::Panic&) {
          // Logged by the hook; a player that fails to stop takes nothing else with it.
        }
      });
    } else {
      close_player_work(std::move(player));
    }
  }
  stop_window_inventories(app.inventories, label);
}

void exit_steps(App& app) {
  write_exit_files(app.exit_files);
  process_log().write_out();
}

std::vector<std::string> file_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  // A name that is not UTF-8 is still a file to open: its bytes stay.
  for (const auto& argument : arguments) {
    struct stat st {};
    if (::stat(argument.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) files.push_back(argument);
  }
  return files;
}

std::string note_argument(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    if (!plim::is_valid_utf8(argument)) continue;
    if (argument.starts_with("--note=")) return argument.substr(7);
  }
  return {};
}

}  // namespace desktop
