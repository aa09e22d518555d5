#include "desktop/core/start/page_restart.h"

#include "desktop/core/start/life_events.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/window_notes.h"

namespace desktop {

void restart_page(App& app, const WindowSpec& made) {
  write_exit_files(app.exit_files);
  let_go_of_window(app, made.label);
  // A note the old page never asked for is still kept: take it, so that the
  // new page finds it once.
  take_window_note(made.label);
  add_window_note(made.label, made.note);
  hold_open_files(app.open_files, made.label, made.files);
}

}  // namespace desktop
