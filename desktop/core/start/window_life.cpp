/*
 * Carries the window from the shell's ready event to a page that has begun to load. `on_ready`
 * packs a plan and hands it to a detached thread, which takes the turn, has the shell make the
 * window, sleeps out the page wait and then looks at the turn once. The page's notification meets
 * that thread only through the `WindowTurn`, so both sides must be given the same one.
 */
#include "desktop/core/start/window_life.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "desktop/core/start/life_events.h"
#include "desktop/core/state/app.h"
#include "desktop/core/state/log_buffer.h"
#include "desktop/core/state/start_time.h"
#include "desktop/core/windows/shell.h"
#include "desktop/core/windows/window_notes.h"
#include "plim/panic.h"

namespace desktop {
namespace {

std::atomic<std::uint64_t> window_count{0};

void leave_unloaded(App& app, WindowTurn& turn) {
  std::fputs(page_never_loaded_text, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // Comes before the exit and outside its condition, so the turn is given up even when there is no
  // shell.
  turn.release();
  if (app.shell != nullptr) app.shell->exit(1);
}

}  // namespace

void on_ready(App& app, const std::string& product_name, const std::string& identifier,
              const std::vector<std::string>& arguments) {
  if (app.shell != nullptr && app.shell->has_window()) return;
  // Moved into the thread, which can outlast this call and its arguments; `app` goes in by
  // reference and must outlive the thread.
  WindowPlan plan{local_data_folder(identifier), product_name, note_argument(arguments),
                  file_arguments(arguments), start_time_ns()};
  // Nobody waits for this thread; it ends the process itself when it must.
  // A thread that cannot start is a failure the process does not survive.
  std::thread([&app, plan = std::move(plan)] {
    try {
      run_window_turn(app, plan);
    } catch (const plim::Panic&) {
      // Reported by the hook; the window (if any) goes on without the turn thread.
    }
  }).detach();
}

void run_window_turn(App& app, const WindowPlan& plan, const WindowTiming& timing, WindowTurn& turn) {
  const Note note = plan.note.empty() ? Note::Without : Note::With;
  Turn taken = plan.data_folder.empty() ? Turn{}
                                        : take_window_turn(plan.data_folder, note, plan.start_ns, timing.turn);
  switch (taken.outcome) {
    case TurnOutcome::Duplicate:
      if (app.shell != nullptr) app.shell->exit(0);
      return;
    // Handed over before the window is made, because the page may begin, and release the turn,
    // while `make_window` still runs.
    case TurnOutcome::Taken: turn.hold(std::move(taken.lock_file)); break;
    case TurnOutcome::GaveUp: break;
  }
  make_window(app, plan);
  std::this_thread::sleep_for(timing.page_wait);
  if (!turn.page_began()) leave_unloaded(app, turn);
}

std::string make_window(App& app, const WindowPlan& plan) {
  const std::string label = "window-" + std::to_string(window_count.fetch_add(1) + 1);
  // Files and note are stored under the label first, so that a page which asks early finds them.
  hold_open_files(app.open_files, label, plan.files);
  add_window_note(label, plan.note);
  plim::Result<void> made = app.shell != nullptr ? app.shell->make_window({label, plan.title, plan.note, plan.files})
                                                 : plim::failure("there is no shell");
  // Only logged: no page begins then, so `run_window_turn` ends the copy after its wait.
  if (!made) process_log().line("window: could not make a window, " + made.error());
  return label;
}

void page_began(WindowTurn& turn) {
  turn.mark_page_began();
  turn.release();
}

}  // namespace desktop
