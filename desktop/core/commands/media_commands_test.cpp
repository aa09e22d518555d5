// The window's player and the media commands, through the real command
// table, against the stand-in library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "brisol/media/mpv_load.h"
#include "brisol/media/testing/fake_mpv.h"
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/start/life_events.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/player_calls.h"
#include "desktop/core/windows/players.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;
using brisol::testing::fake_api;
using brisol::testing::fake_mpv;

constexpr const char* start_args = R"({"options":[["vid","no"],["keep-open","yes"]]})";

// What the core sets after the page's options, as the stand-in library saw it.
const std::vector<std::string> local_only = [] {
  // Taken from the core's own list, so the expected calls follow when an option is added there.
  std::vector<std::string> calls;
  for (const auto& [name, value] : player_local_only_options())
    calls.push_back("option " + name + "=" + value);
  return calls;
}();

// The calls of a handle made with `page` (calls as "option vid=no").
std::vector<std::string> made_with(const std::vector<std::string>& page) {
  // The order is part of what is checked: the handle is made, the page's options are set, then the
  // core's, and only then is it initialized. With the core's options last, a page option of the
  // same name cannot outlast them.
  std::vector<std::string> calls{"create"};
  calls.insert(calls.end(), page.begin(), page.end());
  calls.insert(calls.end(), local_only.begin(), local_only.end());
  calls.push_back("initialize");
  return calls;
}

// A file to load: the player loads only files that are there.
const std::string& film() {
  // Written once, on first use. The process id keeps parallel test runs apart, and the spaces in
  // the name show that a path travels as one argument and is not split into words.
  static const std::string path = [] {
    const auto file = std::filesystem::path(::testing::TempDir()) /
                      ("media-commands-" + std::to_string(::getpid()) + " a b.mkv");
    std::ofstream(file) << "not played by the stand-in";
    return file.string();
  }();
  return path;
}

struct Media : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};

  void SetUp() override {
    fake_mpv().reset();
    app.players->api = &fake_api();
    // Closing a window hands the stop of its player to this pool.
    app.pool = &pool;
  }
  void TearDown() override {
    for (auto& [label, player] : app.players->map) player_stop(*player);
    while (brisol::detached_destroys_running() > 0) std::this_thread::sleep_for(5ms);
  }

  std::future<Answer> start_call(const std::string& name, const std::string& args,
                                 const std::string& window = "window-1") {
    // The callback owns a share of the promise, so this function can return before the answer
    // comes. That lets a test have several calls in flight at once.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    EXPECT_TRUE(
        dispatcher.invoke({name, args, window, [promise](Answer a) { promise->set_value(std::move(a)); }}));
    return future;
  }
  std::string call(const std::string& name, const std::string& args = "{}",
                   const std::string& window = "window-1") {
    // Waits for the answer and keeps its text alone. Success and failure are told apart by that
    // text: "null" or a JSON value against a plain message.
    return start_call(name, args, window).get().body;
  }
  std::size_t players_now() {
    // Commands on the pool's threads change the map, so it is counted under its lock.
    std::lock_guard guard(app.players->lock);
    return app.players->map.size();
  }
  // The calls of one handle, without its number: "option vo=null".
  std::vector<std::string> calls_of(int id) {
    std::vector<std::string> out;
    // For handle 1 the mark is " 1". The log line "option 1 vo=null" has the rest " 1 vo=null" and
    // becomes "option vo=null"; "create 1" has exactly the mark as its rest and becomes "create".
    // A line of handle 12 matches neither form, since a space must follow the number.
    const std::string mark = " " + std::to_string(id);
    for (const auto& c : fake_mpv().calls_now()) {
      const auto space = c.find(' ');
      if (space == std::string::npos) continue;
      const auto rest = c.substr(space);
      if (rest == mark)
        out.push_back(c.substr(0, space));
      else if (rest.starts_with(mark + " "))
        out.push_back(c.substr(0, space) + rest.substr(mark.size()));
    }
    return out;
  }
};

TEST_F(Media, a_started_player_takes_the_page_options_bare_and_in_order) {
  EXPECT_EQ(call("media_start", start_args), "null");
  // The handle's whole log is compared, so this comes before the first command adds to it.
  EXPECT_EQ(calls_of(1), made_with({"option vid=no", "option keep-open=yes"}));
  EXPECT_EQ(players_now(), 1u);
  // Built as JSON and dumped, not pasted into a text, so that any character of the path is escaped
  // properly.
  EXPECT_EQ(call("media_send", nlohmann::json{{"args", {"loadfile", film()}}}.dump()), "null");
  EXPECT_EQ(calls_of(1).back(), "command loadfile " + film());
  fake_mpv().properties["pause"] = "no";
  EXPECT_EQ(call("media_read", R"({"name":"pause"})"), R"("no")");
  // A property the library does not know is answered as an empty text, not as a failure.
  EXPECT_EQ(call("media_read", R"({"name":"no-such-property"})"), R"("")");
  EXPECT_EQ(call("media_stop"), "null");
  EXPECT_EQ(calls_of(1).back(), "destroy");
  EXPECT_EQ(fake_mpv().live_now(), 0u);
}

TEST_F(Media, send_and_read_without_a_running_player_answer_that_the_window_has_none) {
  const auto no_player = "this window has no player";
  EXPECT_EQ(call("media_send", R"({"args":["stop"]})"), no_player);  // before any start
  EXPECT_EQ(call("media_read", R"({"name":"pause"})"), no_player);
  // Stopping is no failure when there is nothing to stop, and can be repeated.
  EXPECT_EQ(call("media_stop"), "null");
  EXPECT_EQ(call("media_stop"), "null");

  EXPECT_EQ(call("media_start", start_args), "null");
  EXPECT_EQ(call("media_stop"), "null");
  EXPECT_EQ(call("media_send", R"({"args":["stop"]})"), no_player);  // after stop
  EXPECT_EQ(call("media_stop"), "null");

  // The handle exists by the time initialize fails. It has to be destroyed and must not be entered
  // for the window, which the next checks show.
  fake_mpv().initialize_result = MPV_ERROR_INVALID_PARAMETER;
  EXPECT_EQ(call("media_start", start_args), "mpv_initialize: invalid parameter");
  EXPECT_EQ(call("media_read", R"({"name":"pause"})"), no_player);  // after a failed start
  EXPECT_EQ(fake_mpv().live_now(), 0u);

  fake_mpv().initialize_result = 0;
  // Players are looked up by window label, so a player of window-2 is of no use to window-1.
  EXPECT_EQ(call("media_start", start_args, "window-2"), "null");
  EXPECT_EQ(call("media_read", R"({"name":"pause"})"), no_player);  // another window's player
}

TEST_F(Media, a_second_start_destroys_the_first_handle_before_making_the_next) {
  EXPECT_EQ(call("media_start", start_args), "null");
  EXPECT_EQ(call("media_start", R"({"options":[["vid","auto"]]})"), "null");
  const auto calls = fake_mpv().calls_now();
  const auto at = [&](const std::string& c) {
    // A call that is not in the log gets the log's size as its position. A missing "destroy 1"
    // therefore fails the comparison below; a missing "create 2" would pass it, but is caught by
    // the check of calls_of(2).
    return std::find(calls.begin(), calls.end(), c) - calls.begin();
  };
  EXPECT_LT(at("destroy 1"), at("create 2"));
  EXPECT_EQ(calls_of(2), made_with({"option vid=auto"}));
  EXPECT_EQ(fake_mpv().live_now(), 1u);
  EXPECT_EQ(players_now(), 1u);
}

TEST_F(Media, two_starts_at_once_leave_one_running_player) {
  // Both starts have to be past the removal of any old player and busy making a new one, so each
  // must still cope with the other's when it comes to enter its own.
  fake_mpv().hold("create", 2);  // neither start goes on until both are inside the library
  auto first = start_call("media_start", start_args);
  auto second = start_call("media_start", start_args);
  EXPECT_EQ(first.get().body, "null");
  EXPECT_EQ(second.get().body, "null");
  EXPECT_FALSE(fake_mpv().hold_ran_out_now()) << "the two starts never made their handles together";
  // Two handles were made and one is left: the start that loses its place has its handle
  // destroyed, though both calls answer null. Which of the two stays is not fixed.
  EXPECT_EQ(fake_mpv().made, 2);
  EXPECT_EQ(fake_mpv().live_now(), 1u);
  EXPECT_EQ(players_now(), 1u);
  EXPECT_EQ(call("media_send", R"({"args":["stop"]})"), "null");  // the one left runs
}

TEST_F(Media, a_failed_start_names_what_the_library_refused_and_keeps_no_handle) {
  struct Case {
    std::string args;
    std::function<void(brisol::testing::FakeMpv&)> script;
    std::string failure;
  };
  // The second case refuses ytdl=no, which the page never sent: the core's own options fail the
  // start just as the page's do. In the null byte cases the JSON escape turns into a real null
  // byte, where a C string would end, so "a\0b" would reach the library as "a"; the start is
  // refused instead and the message spells the byte as \0.
  const Case cases[] = {
      {R"({"options":[["keep-open","yes"]]})",
       [](auto& f) { f.option_results["keep-open=yes"] = MPV_ERROR_OPTION_ERROR; },
       "mpv_set_option_string keep-open=yes: error setting option"},
      {R"({"options":[["vid","no"]]})",
       [](auto& f) { f.option_results["ytdl=no"] = MPV_ERROR_OPTION_NOT_FOUND; },
       "mpv_set_option_string ytdl=no: option not found"},
      {R"({"options":[["vo","a\u0000b"]]})", [](auto&) {}, R"(a string with a null byte in it: "a\0b")"},
      {R"({"options":[["v\u0000o","x"]]})", [](auto&) {}, R"(a string with a null byte in it: "v\0o")"},
      {start_args, [](auto& f) { f.create_fails = true; }, "mpv_create answered null"},
  };
  for (const Case& c : cases) {
    // Clears the script of the case before, so that each failure comes from its own case.
    fake_mpv().reset();
    c.script(fake_mpv());
    EXPECT_EQ(call("media_start", c.args), c.failure);
    EXPECT_EQ(fake_mpv().live_now(), 0u) << c.failure;
    EXPECT_EQ(players_now(), 0u) << c.failure;
  }
}

TEST_F(Media, a_failed_start_has_stopped_the_old_player_already) {
  EXPECT_EQ(call("media_start", start_args), "null");
  // The running player was made with this same option. The refusal set here affects the next
  // start, which has ended the old player by the time it fails.
  fake_mpv().option_results["keep-open=yes"] = MPV_ERROR_OPTION_ERROR;
  EXPECT_NE(call("media_start", R"({"options":[["keep-open","yes"]]})"), "null");
  EXPECT_EQ(fake_mpv().live_now(), 0u);
  EXPECT_EQ(call("media_send", R"({"args":["stop"]})"), "this window has no player");
  // So has a start that the core refused.
  fake_mpv().option_results.clear();
  // A working player is needed again, so that the check after the refused start can show that it
  // was ended.
  EXPECT_EQ(call("media_start", start_args), "null");
  EXPECT_EQ(call("media_start", R"({"options":[["ytdl","yes"]]})"),
            R"(media_start: "ytdl=yes" is not an option the player takes)");
  EXPECT_EQ(fake_mpv().live_now(), 0u);
  EXPECT_EQ(call("media_send", R"({"args":["stop"]})"), "this window has no player");
}

TEST_F(Media, a_refused_command_is_named_by_its_first_text) {
  EXPECT_EQ(call("media_start", start_args), "null");
  // Every command is now refused by the library, whatever its words.
  fake_mpv().command_result = [](const std::vector<std::string>&) {
    return static_cast<int>(MPV_ERROR_COMMAND);
  };
  // The message carries the first word alone: "cycle" and "pause" are sent, and "mpv_command
  // cycle" is reported.
  EXPECT_EQ(call("media_send", R"({"args":["cycle","pause"]})"), "mpv_command cycle: error running command");
  // What the page never sends does not reach the library at all.
  const auto before = calls_of(1).size();
  EXPECT_EQ(call("media_send", R"({"args":["run","/bin/sh","-c","touch x"]})"),
            R"(media_send: "run /bin/sh -c touch x" is not a command the player takes)");
  EXPECT_EQ(call("media_send", R"({"args":["loadfile","http://127.0.0.1:9/a.mp3"]})"),
            R"(media_send: loadfile takes the path of a local file, not "http://127.0.0.1:9/a.mp3")");
  EXPECT_EQ(call("media_send", R"({"args":[]})"),
            "media_send: the empty command is not a command the player takes");
  EXPECT_EQ(calls_of(1).size(), before);
  EXPECT_EQ(call("media_send", R"({"args":["set","p\u0000"]})"), R"(a string with a null byte in it: "p\0")");
  // A failure inside the player's lock leaves it usable.
  fake_mpv().command_result = nullptr;
  // Would hang or fail if one of the failures above had left the player's lock taken.
  EXPECT_EQ(call("media_send", R"({"args":["stop"]})"), "null");
}

TEST_F(Media, the_commands_of_one_window_run_one_at_a_time_and_windows_in_parallel) {
  EXPECT_EQ(call("media_start", start_args, "window-1"), "null");
  EXPECT_EQ(call("media_start", start_args, "window-2"), "null");
  {
    // The first command stays inside the library while two more for the same
    // window are sent; were they let in, they would come in beside it.
    fake_mpv().hold("command");
    // The order matters: the first command must be known to be inside the library before the
    // others are sent, or one of them could be the one that is held.
    auto a = start_call("media_send", R"({"args":["stop"]})", "window-1");
    ASSERT_TRUE(fake_mpv().were_inside_together("command", 1, 60s));
    auto b = start_call("media_send", R"({"args":["cycle","pause"]})", "window-1");
    auto c = start_call("media_send", R"({"args":["set","pause","no"]})", "window-1");
    // Nothing signals that a command is being kept out, so the test watches for 300 ms. A slow
    // machine cannot make this fail wrongly; it could at worst miss a second command that came in
    // late.
    EXPECT_FALSE(fake_mpv().were_inside_together("command", 2, 300ms))
        << "a second command came in beside the first";
    // Has to come before the answers are waited for, since the first command does not leave the
    // library until the hold is opened.
    fake_mpv().open_hold();
    EXPECT_EQ(a.get().body, "null");
    EXPECT_EQ(b.get().body, "null");
    EXPECT_EQ(c.get().body, "null");
  }
  // Read before the next block, which raises this highest count to 2 on purpose.
  EXPECT_EQ(fake_mpv().most_inside_now("command"), 1);
  {
    // Each window's command waits inside the library for the other's.
    fake_mpv().hold("command", 2);
    // With a hold for two, neither command gets on until both are inside. If the windows shared
    // one lock, the second could not enter and the hold would run out.
    auto a = start_call("media_send", R"({"args":["stop"]})", "window-1");
    auto b = start_call("media_send", R"({"args":["stop"]})", "window-2");
    EXPECT_EQ(a.get().body, "null");
    EXPECT_EQ(b.get().body, "null");
  }
  EXPECT_FALSE(fake_mpv().hold_ran_out_now()) << "one window's command waited for the other's to end";
  EXPECT_EQ(fake_mpv().most_inside_now("command"), 2);
}

TEST_F(Media, a_stop_waits_for_the_command_in_flight_and_later_holders_find_it_stopped) {
  EXPECT_EQ(call("media_start", start_args), "null");
  // Stands for a command that looked up its player just before the stop. This share keeps the
  // object alive after the table has let it go.
  auto held = players_get(*app.players, "window-1").value();
  fake_mpv().hold("command");  // the load stays in flight until the test lets it go
  auto sending = start_call("media_send", nlohmann::json{{"args", {"loadfile", film()}}}.dump());
  ASSERT_TRUE(fake_mpv().were_inside_together("command", 1, 60s));
  auto stopping = start_call("media_stop", "{}");
  // The hold is on commands, not on destroys, so a stop that did not wait for the player's lock
  // would show up here within the 300 ms.
  EXPECT_FALSE(fake_mpv().were_inside_together("destroy", 1, 300ms)) << "the stop did not wait for the load";
  fake_mpv().open_hold();
  EXPECT_EQ(stopping.get().body, "null");
  EXPECT_EQ(sending.get().body, "null");
  const auto calls = fake_mpv().calls_now();
  // The last two entries of the log give the order: the load is finished first and the handle
  // destroyed after it.
  EXPECT_EQ(calls[calls.size() - 2], "command 1 loadfile " + film());
  EXPECT_EQ(calls.back(), "destroy 1");
  // Called on the share taken earlier, past the table. The object is still there but its handle is
  // gone, and both calls say so without reaching the library.
  EXPECT_EQ(player_send(*held, {"stop"}).error(), "the player has been stopped");
  EXPECT_EQ(player_read(*held, "pause").error(), "the player has been stopped");
}

TEST_F(Media, a_read_racing_a_stop_answers_the_value_or_that_the_player_stopped) {
  fake_mpv().properties["pause"] = "yes";
  for (int round = 0; round < 20; ++round) {
    // A new player for each round, since the stop ends it.
    EXPECT_EQ(call("media_start", start_args), "null");
    auto read = start_call("media_read", R"({"name":"pause"})");
    auto stop = start_call("media_stop", "{}");
    const std::string got = read.get().body;
    // Which answer comes depends on the order of the two calls. A read that finishes first gives
    // "yes"; one that has found the player but is overtaken by the stop hears that it has been
    // stopped; one that looks it up after the stop has taken it finds none.
    EXPECT_TRUE(got == R"("yes")" || got == "the player has been stopped" ||
                got == "this window has no player")
        << got;
    EXPECT_EQ(stop.get().body, "null");
  }
  EXPECT_EQ(fake_mpv().live_now(), 0u);
}

// The outputs chosen, as on graphics hardware, are those that draw into
// "wid", the GPU one first; the page's own options come after and win.
TEST_F(Media, a_player_that_embeds_in_a_window_leaves_the_pointer_to_it_and_draws_only_into_it) {
  // The wid option is what marks a player as embedding, and makes the core put three options of
  // its own before the page's. The local-only ones still come last, as made_with expects.
  EXPECT_EQ(call("media_start", R"({"options":[["vid","auto"],["wid","12345"]]})"), "null");
  EXPECT_EQ(calls_of(1), made_with({"option input-cursor=no", "option vo=gpu,x11", "option gpu-sw=yes",
                                    "option vid=auto", "option wid=12345"}));
  // A player that does not embed gets nothing of this.
  EXPECT_EQ(call("media_start", R"({"options":[["vid","no"]]})"), "null");
  EXPECT_EQ(calls_of(2), made_with({"option vid=no"}));
}

TEST_F(Media, square_pixels_reach_the_library_the_way_it_knows) {
  EXPECT_EQ(call("media_start", start_args), "null");
  // This library refuses "ignore" and knows an aspect override instead.
  fake_mpv().command_result = [](const std::vector<std::string>& w) {
    // Matches "set video-aspect-method ignore", whose third word is "ignore", and accepts
    // everything else, including the override sent in its place.
    return w.size() == 3 && w[2] == "ignore" ? static_cast<int>(MPV_ERROR_COMMAND) : 0;
  };
  EXPECT_EQ(call("media_send", R"({"args":["set","video-aspect-method","ignore"]})"), "null");
  // This library accepts "container", yet the override follows here too: -1 takes back the "no"
  // that the command before it had set.
  EXPECT_EQ(call("media_send", R"({"args":["set","video-aspect-method","container"]})"), "null");
  const std::vector<std::string> want{
      "command set video-aspect-method ignore", "command set video-aspect-override no",
      "command set video-aspect-method container", "command set video-aspect-override -1"};
  auto calls = calls_of(1);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), want);
  // Refused both ways, the page hears of it.
  fake_mpv().command_result = [](const std::vector<std::string>&) {
    return static_cast<int>(MPV_ERROR_COMMAND);
  };
  EXPECT_EQ(call("media_send", R"({"args":["set","video-aspect-method","ignore"]})"),
            "mpv_command set: error running command");
}

// Atomic because players are destroyed on the pool's threads, and outside the test because the
// hook is a plain function pointer that can capture nothing.
std::atomic<int> destroyed_hooks{0};

TEST_F(Media, the_window_module_hears_of_every_destroyed_player) {
  set_player_destroyed_hook(+[] { destroyed_hooks++; });
  EXPECT_EQ(call("media_start", start_args), "null");
  // Three players' worth of calls give two destroys: the second start ends the first player, the
  // first stop ends the second, and the last stop finds none.
  EXPECT_EQ(call("media_start", start_args), "null");  // the first goes
  EXPECT_EQ(call("media_stop"), "null");
  EXPECT_EQ(call("media_stop"), "null");
  // Taken back before the test ends, so that players of later tests are not counted.
  set_player_destroyed_hook(nullptr);
  EXPECT_EQ(destroyed_hooks.load(), 2);
}

TEST_F(Media, closing_a_window_stops_its_player_on_the_pool_and_leaves_others_alone) {
  EXPECT_EQ(call("media_start", start_args, "window-1"), "null");
  EXPECT_EQ(call("media_start", start_args, "window-2"), "null");
  // Both events of a closing window are sent, as they may follow each other in life; the player is
  // stopped once and the second event finds nothing to do.
  window_event_handler(app, "window-1", WindowEvent::CloseRequested);
  window_event_handler(app, "window-1", WindowEvent::Destroyed);
  std::unique_lock lock(fake_mpv().lock);
  // The event handler answers before the stop is done, as that runs on the pool. The wait ends
  // when one of the two handles is gone.
  EXPECT_TRUE(fake_mpv().changed.wait_for(lock, 60s, [] { return fake_mpv().live.size() == 1; }));
  // The windows were started one after the other, so handle 2 belongs to window-2.
  EXPECT_EQ(fake_mpv().live.count(2), 1u);
  lock.unlock();
  EXPECT_EQ(call("media_read", R"({"name":"pause"})", "window-1"), "this window has no player");
  EXPECT_EQ(call("media_read", R"({"name":"pause"})", "window-2"), R"("")");
}

TEST_F(Media, the_jobs_check_their_arguments_before_any_handle) {
  struct Case {
    std::string name, args, body;
  };
  // Two kinds of check show in the messages. A missing argument or one of the wrong type is
  // refused while the call is read, with "command" and the name in front; a number out of range,
  // such as a deadline of 0 or a time of -1, is refused by the job itself.
  const Case cases[] = {
      {"media_probe", R"({"path":"a.mp4","seconds":0})", "expected a deadline in seconds above zero: 0"},
      {"media_probe", R"({"path":"a.mp4","seconds":-2.5})",
       "expected a deadline in seconds above zero: -2.5"},
      {"media_probe", R"({"path":"a.mp4"})", "command media_probe: the argument seconds is missing"},
      {"media_frame", R"({"path":"a.mp4","at":-1,"seconds":10})",
       "media_frame: expected a time in seconds, zero or more: -1"},
      {"media_frame", R"({"path":"a.mp4","at":"1","seconds":10})",
       "command media_frame: the argument at must be a number, not \"1\""},
      {"media_start", R"({"options":[["vo"]]})",
       R"(command media_start: the argument options must be a list of pairs of texts, not [["vo"]])"},
      {"media_send", R"({"args":"stop"})",
       R"(command media_send: the argument args must be a list of texts, not "stop")"},
      {"media_read", R"({})", "command media_read: the argument name is missing"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.name, c.args), c.body) << c.name << c.args;
  EXPECT_EQ(call("media_stop", "{}", ""), "command media_stop: the calling web view has no window");
  // No handle was made in any of the cases, so each refusal came before the library was asked for
  // one.
  EXPECT_EQ(fake_mpv().made, 0);
}

// The real library, on a clip of testing/make_clips: the page's own options,
// a file played paused, its properties read, and the jobs' answers as the
// page receives them.
TEST_F(Media, the_real_library_plays_reads_and_stops) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs ffmpeg (tools/install-deps)";
  const std::string clips = std::string(VAMU_BINARY_DIR) + "/fixtures/media";
  ASSERT_EQ(std::system((std::string(VAMU_SOURCE_DIR) + "/brisol/media/testing/make_clips " + clips).c_str()),
            0);
  const std::string clip = clips + "/clip.mp4";
  app.players->api = nullptr;

  // Three raw strings that the compiler joins into one JSON text; the commas at their ends belong
  // to the list.
  EXPECT_EQ(call("media_start", R"({"options":[["audio-fallback-to-null","yes"],["keepaspect","no"],)"
                                R"(["audio-display","no"],["keep-open","yes"],["hwdec","auto-safe"],)"
                                R"(["vid","no"]]})"),
            "null");
  EXPECT_EQ(call("media_send", nlohmann::json{{"args", {"loadfile", clip}}}.dump()), "null");
  EXPECT_EQ(call("media_send", R"({"args":["set","pause","yes"]})"), "null");
  EXPECT_EQ(call("media_read", R"({"name":"pause"})"), R"("yes")");
  EXPECT_EQ(call("media_send", R"({"args":["set","video-aspect-method","ignore"]})"), "null");
  EXPECT_EQ(call("media_send", R"({"args":["set","video-aspect-method","container"]})"), "null");
  // Pause was set to yes above, so one cycle turns it to no; this shows that the command took
  // effect in the library and was not merely accepted.
  EXPECT_EQ(call("media_send", R"({"args":["cycle","pause"]})"), "null");
  EXPECT_EQ(call("media_read", R"({"name":"pause"})"), R"("no")");
  // What keeps a file local is the core's, and the page cannot set it back.
  EXPECT_EQ(call("media_read", R"({"name":"ytdl"})"), R"("no")");
  EXPECT_EQ(call("media_read", R"({"name":"stream-lavf-o"})"), R"("protocol_whitelist=file")");
  EXPECT_EQ(call("media_send", R"({"args":["set","ytdl","yes"]})"),
            R"(media_send: "set ytdl yes" is not a command the player takes)");
  // Read again after the refused set, to show that the value in the library has not moved.
  EXPECT_EQ(call("media_read", R"({"name":"ytdl"})"), R"("no")");
  EXPECT_EQ(call("media_read", R"({"name":"no-such-property"})"), R"("")");
  EXPECT_EQ(call("media_stop"), "null");
  EXPECT_EQ(call("media_read", R"({"name":"pause"})"), "this window has no player");

  const auto probe =
      nlohmann::json::parse(call("media_probe", nlohmann::json{{"path", clip}, {"seconds", 10}}.dump()));
  EXPECT_EQ(probe.size(), 3u);
  // This parse sorts the keys, so "duration" is first whatever order they were sent in; the check
  // is of the name, not of the order.
  EXPECT_EQ(probe.begin().key(), "duration");
  // The duration is answered as text and has to be converted. The clip lasts three seconds, and
  // 0.05 allows for where its last frame ends.
  EXPECT_NEAR(std::stod(probe.at("duration").get<std::string>()), 3.0, 0.05);
  // Uses start_call because call() would drop the kind of the answer, which is checked next.
  auto frame =
      start_call("media_frame", nlohmann::json{{"path", clip}, {"at", 1.5}, {"seconds", 10}}.dump()).get();
  EXPECT_EQ(frame.kind, Answer::Kind::Raw);
  // The clip is 160 by 120, so the answer holds 8 + 76,800 = 76,808 bytes.
  EXPECT_EQ(frame.body.size(), 8u + 160 * 120 * 4);
  const auto versions = nlohmann::json::parse(call("media_version"));
  // regex_match has to cover the whole text: "2.1" passes, while "2" or "2.1.0" does not.
  EXPECT_TRUE(std::regex_match(versions.at("api").get<std::string>(), std::regex("[0-9]+\\.[0-9]+")));
}

}  // namespace
}  // namespace desktop
