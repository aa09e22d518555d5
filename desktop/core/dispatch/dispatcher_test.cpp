/*
 * Runs the dispatcher against a small table of handlers that echo their arguments, wait or throw,
 * so that argument reading, threading and panic handling can be checked from the answers alone.
 * Answers gathers what arrives from any thread, and the fixture's call sends one invocation and
 * blocks for its answer. The slow and fast handlers are tied together by one static Gate, which
 * the ordering test resets and opens.
 */
#include "desktop/core/dispatch/dispatcher.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/state/app.h"
#include "plim/panic.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;

// Rows shaped like the table's: the same argument types the real commands take.
Answer video_rect(Call& c) {
  // Asked first so that a missing window is recorded ahead of any bad argument; the label itself
  // is not needed.
  c.window();
  auto x = c.signed32("x");
  auto y = c.signed32("y");
  auto w = c.signed32("width");
  auto h = c.signed32("height");
  if (!c.ok()) return c.refusal();
  return answer_json(nlohmann::ordered_json{{"x", x}, {"y", y}, {"width", w}, {"height", h}});
}

Answer folders(Call& c) {
  auto from = c.text("from");
  auto forward = c.boolean("forward");
  auto extensions = c.texts("extensions");
  auto want = c.unsigned32("want");
  auto examine = c.unsigned32("examine");
  // One check is enough for all five reads, since the first failure is kept and later reads do
  // nothing.
  if (!c.ok()) return c.refusal();
  return answer_json(nlohmann::ordered_json{{"from", from}, {"forward", forward},
                                            {"extensions", extensions}, {"want", want},
                                            {"examine", examine}});
}

Answer write_bytes(Call& c) {
  auto path = c.text("path");
  auto data = c.byte_values("data");
  if (!c.ok()) return c.refusal();
  // A raw answer carries the bytes untouched, so a test can see exactly how the path and the data
  // were decoded.
  return answer_raw(path + ":" + data);
}

Answer options(Call& c) {
  auto pairs = c.pairs("options");
  auto seconds = c.number("seconds");
  if (!c.ok()) return c.refusal();
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  // Pairs come out as "vo=x11" in the order given, with the number of seconds last.
  for (auto& [k, v] : pairs) out.push_back(k + "=" + v);
  out.push_back(seconds);
  return answer_json(out);
}

// Counts the slow handlers that have begun. It is atomic because a pool thread raises it while the
// test thread polls it.
std::atomic<int> slow_started{0};

// The slow work ends only once the fast work has answered, or after a limit,
// so that a dispatcher running one work at a time fails the test rather than
// hangs it.
struct Gate {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
};

// Handlers are plain function pointers and cannot capture, so the gate they share with the test is
// a static.
Gate& fast_answered() {
  static Gate gate;
  return gate;
}

Answer slow(Call& c) {
  if (!c.ok()) return c.refusal();
  slow_started++;
  Gate& gate = fast_answered();
  std::unique_lock guard(gate.lock);
  // The 30 seconds are shorter than the 60 that Answers waits. If work ran one at a time, slow
  // would still answer, but ahead of fast, and the order check would catch it.
  gate.opened.wait_for(guard, 30s, [&] { return gate.open; });
  return answer_json("slow");
}

Answer fast(Call& c) {
  if (!c.ok()) return c.refusal();
  return answer_json("fast");
}

Answer panics(Call& c) {
  auto text = c.text("text");
  if (!c.ok()) return c.refusal();
  // panic throws and does not return, so no answer follows it.
  plim::panic(text);
}

Answer throws_library_error(Call&) {
  // at(3) on an empty vector throws std::out_of_range, which takes the std::exception branch of
  // the dispatcher.
  std::vector<int> none;
  return answer_json(none.at(3));
}

// An int is no std::exception, so this reaches the last catch, where there is no text to quote.
Answer throws_without_text(Call&) { throw 42; }

// The fast handler is listed twice, once sync and once async, so the way a row runs can be tested
// apart from what it does.
std::vector<CommandRow> test_rows() {
  return {
      {"window_video_make", Runs::Sync, video_rect},
      {"find_folders", Runs::Async, folders},
      {"disk_write", Runs::Async, write_bytes},
      {"media_start", Runs::Async, options},
      {"slow_work", Runs::Async, slow},
      {"fast_work", Runs::Async, fast},
      {"panic_work", Runs::Async, panics},
      {"library_error", Runs::Async, throws_library_error},
      {"throw_int", Runs::Async, throws_without_text},
      {"sync_echo", Runs::Sync, fast},
  };
}

// Collects answers in the order they arrive.
struct Answers {
  // Guards got, which pool threads append to while the test thread waits on it.
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::pair<std::string, Answer>> got;

  // The returned function holds a pointer to this object, so the object must still be there when
  // the answer comes.
  std::function<void(Answer)> to(std::string tag) {
    return [this, tag](Answer a) {
      std::lock_guard guard(lock);
      got.emplace_back(tag, std::move(a));
      arrived.notify_all();
    };
  }
  void wait_for(std::size_t count) {
    // The count is the total since the fixture began, not the number of new answers. A timeout
    // fails the test but returns only from this helper, so the caller goes on.
    std::unique_lock guard(lock);
    ASSERT_TRUE(arrived.wait_for(guard, 60s, [&] { return got.size() >= count; }));
  }
};

struct Fixture : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{test_rows()};
  Dispatcher dispatcher{table, app, pool};
  Answers answers;

  Answer call(const std::string& name, const std::string& args, std::string window = "window-1") {
    // Meant for one invocation at a time: the answer returned is simply the last that arrived, so
    // other work in flight could be mistaken for it.
    const std::size_t before = answers.got.size();
    EXPECT_TRUE(dispatcher.invoke({name, args, std::move(window), answers.to(name)}));
    answers.wait_for(before + 1);
    std::lock_guard guard(answers.lock);
    return answers.got.back().second;
  }
};

TEST_F(Fixture, argument_failures_name_the_key_and_the_command_and_nothing_runs) {
  struct Case {
    std::string name, args, failure;
  };
  // The large numbers sit one past their ranges: 2147483648 for signed 32 bits, 4294967296 for
  // unsigned and 256 for a byte. The last two cases fail before any key is looked up, one as valid
  // JSON that is no object and one as no JSON.
  const Case cases[] = {
      {"window_video_make", R"({"x":1.5,"y":0,"width":1,"height":1})",
       "command window_video_make: the argument x must be a signed 32-bit whole number, not 1.5"},
      {"window_video_make", R"({"x":2147483648,"y":0,"width":1,"height":1})",
       "command window_video_make: the argument x must be a signed 32-bit whole number, not 2147483648"},
      {"window_video_make", R"({"x":1,"y":0,"width":1})",
       "command window_video_make: the argument height is missing"},
      {"find_folders", R"({"from":"/","forward":true,"extensions":[".jpg"],"want":-1,"examine":1000})",
       "command find_folders: the argument want must be an unsigned 32-bit whole number, not -1"},
      {"find_folders", R"({"from":"/","forward":true,"extensions":[".jpg"],"want":4294967296,"examine":1})",
       "command find_folders: the argument want must be an unsigned 32-bit whole number, not 4294967296"},
      {"find_folders", R"({"from":null,"forward":true,"extensions":[],"want":1,"examine":1})",
       "command find_folders: the argument from must be a text, not null"},
      {"find_folders", R"({"from":"/","forward":1,"extensions":[],"want":1,"examine":1})",
       "command find_folders: the argument forward must be true or false, not 1"},
      {"find_folders", R"({"from":"/","forward":true,"extensions":[".jpg",3],"want":1,"examine":1})",
       "command find_folders: the argument extensions must be a list of texts, not [\".jpg\",3]"},
      {"disk_write", R"({"path":"/tmp/x","data":[1,256]})",
       "command disk_write: the argument data must be a list of byte values (0 to 255), not one of 256"},
      {"disk_write", R"({"path":"/tmp/x","data":[-1]})",
       "command disk_write: the argument data must be a list of byte values (0 to 255), not one of -1"},
      {"media_start", R"({"options":[["a"]],"seconds":1})",
       "command media_start: the argument options must be a list of pairs of texts, not [[\"a\"]]"},
      {"media_start", R"([1,2])", "command media_start: the arguments are not a JSON object"},
      {"media_start", R"({not json)", "command media_start: the arguments are not a JSON object"},
  };
  for (const Case& c : cases) {
    Answer a = call(c.name, c.args);
    EXPECT_EQ(a.kind, Answer::Kind::Failure) << c.args;
    EXPECT_EQ(a.body, c.failure);
  }
}

TEST_F(Fixture, arguments_convert_to_their_types_and_unknown_keys_are_ignored) {
  Answer a = call("window_video_make", R"({"x":-5,"y":0,"width":640,"height":480,"extra":"x"})");
  // The extra key is dropped because the handler never asks for it, and the members keep the
  // handler's order.
  EXPECT_EQ(a.body, R"({"x":-5,"y":0,"width":640,"height":480})");
  // 4294967295 is the largest unsigned 32-bit value and must come through unchanged.
  a = call("find_folders", R"({"from":"/p","forward":false,"extensions":[".jpg",".png"],"want":4294967295,"examine":1000})");
  EXPECT_EQ(a.body, R"({"from":"/p","forward":false,"extensions":[".jpg",".png"],"want":4294967295,"examine":1000})");
  a = call("disk_write", R"({"path":"p","data":[0,65,255]})");
  EXPECT_EQ(a.kind, Answer::Kind::Raw);
  // The length is given because the bytes include a NUL: p, colon, 0, A and 0xFF make five.
  EXPECT_EQ(a.body, std::string("p:\0A\xFF", 5));
  a = call("media_start", R"({"options":[["vo","x11"],["mute","yes"]],"seconds":1.5})");
  EXPECT_EQ(a.body, R"(["vo=x11","mute=yes",1.5])");
}

TEST_F(Fixture, a_name_that_is_not_utf8_comes_in_and_goes_out_as_its_bytes_escaped) {
  // The page's escapes for the bytes 0xE9 and 0xFF 0xFE reach the command as the bytes.
  Answer a = call("disk_write", R"({"path":"/p/caf\udce9/dir_\udcff\uDCFE","data":[]})");
  EXPECT_EQ(a.body, "/p/caf\xE9/dir_\xFF\xFE:");
  // And an answer names them the same way, for the page to hand back.
  a = call("find_folders",
           R"({"from":"/p/caf\udce9","forward":true,"extensions":["\u00e9"],"want":1,"examine":1})");
  // The byte 0xE9 in the path goes back as its escape, while the real character U+00E9 goes out as
  // its two UTF-8 bytes.
  EXPECT_EQ(a.body, "{\"from\":\"/p/caf\\udce9\",\"forward\":true,\"extensions\":[\"\xC3\xA9\"],"
                    "\"want\":1,\"examine\":1}");
  // Lone surrogates that stand for no byte are refused, as any text that is no JSON.
  for (const char* lone : {R"(\ud800)", R"(\udc7f)", R"(\udfff)", R"(\udbff\udbff)"}) {
    a = call("disk_write", std::string(R"({"path":"/p/)") + lone + R"(","data":[]})");
    EXPECT_EQ(a.body, "command disk_write: the arguments are not a JSON object") << lone;
  }
}

TEST_F(Fixture, names_are_matched_byte_for_byte) {
  // These differ by case, by a space before or after, and by a missing letter. Some are as long as
  // a real name, so the bytes decide and not the length alone; the empty name finds an empty
  // group.
  for (const char* name : {"Disk_write", " disk_write", "disk_write ", "disk_writ", ""}) {
    EXPECT_FALSE(dispatcher.invoke({name, "{}", "window-1", answers.to(name)})) << name;
  }
  EXPECT_TRUE(answers.got.empty()) << "an unknown name gets no answer from the dispatcher";
}

TEST_F(Fixture, a_call_without_a_window_is_refused_by_a_window_command) {
  // The arguments are all good, so the empty label is the only thing left to refuse.
  Answer a = call("window_video_make", R"({"x":1,"y":0,"width":1,"height":1})", "");
  EXPECT_EQ(a.body, "command window_video_make: the calling web view has no window");
}

TEST_F(Fixture, sync_commands_answer_before_invoke_returns) {
  // A plain bool is enough, since the callback must run on this thread inside invoke.
  bool answered = false;
  EXPECT_TRUE(dispatcher.invoke({"sync_echo", "{}", "window-1", [&](Answer a) {
                                   answered = true;
                                   EXPECT_EQ(a.body, "\"fast\"");
                                 }}));
  EXPECT_TRUE(answered);
}

TEST_F(Fixture, async_commands_answer_in_the_order_they_finish) {
  // The counter and the gate are static and keep their state if the test is run again in the same
  // process. They are reset before the slow work starts, while no thread uses them.
  slow_started = 0;
  fast_answered().open = false;
  ASSERT_TRUE(dispatcher.invoke({"slow_work", "{}", "window-1", answers.to("slow")}));
  while (slow_started.load() == 0) std::this_thread::sleep_for(1ms);
  // The callback below holds this by reference, so it must last until both answers are in, which
  // the wait for two ensures.
  const auto fast = answers.to("fast");
  ASSERT_TRUE(dispatcher.invoke({"fast_work", "{}", "window-1", [&fast](Answer a) {
                                   // The fast answer is recorded before the gate opens. The other
                                   // way round, slow could wake and be recorded first.
                                   fast(std::move(a));
                                   Gate& gate = fast_answered();
                                   std::lock_guard guard(gate.lock);
                                   gate.open = true;
                                   gate.opened.notify_all();
                                 }}));
  answers.wait_for(2);
  ASSERT_EQ(answers.got.size(), 2u);
  EXPECT_EQ(answers.got[0].first, "fast");
  EXPECT_EQ(answers.got[1].first, "slow");
}

TEST_F(Fixture, a_panic_in_async_work_answers_the_task_text_and_the_next_call_works) {
  Answer a = call("panic_work", R"({"text":"a Bin isn't full"})");
  EXPECT_EQ(a.kind, Answer::Kind::Failure);
  EXPECT_TRUE(a.body.starts_with("the command panicked: task ")) << a.body;
  // The apostrophe stays as it is; only the double quote, the backslash and control characters are
  // escaped.
  EXPECT_TRUE(a.body.ends_with(" panicked with message \"a Bin isn't full\"")) << a.body;

  a = call("panic_work", "{\"text\":\"quote \\\" back \\\\ line \\n tab \\t bell \\u0007\"}");
  EXPECT_TRUE(a.body.ends_with(R"( panicked with message "quote \" back \\ line \n tab \t bell \u{7}")"))
      << a.body;

  a = call("library_error", "{}");
  EXPECT_TRUE(a.body.starts_with("the command panicked: task ")) << a.body;
  // The wording of what() belongs to the standard library, so only the text around it is checked.
  EXPECT_NE(a.body.find(" panicked with message \""), std::string::npos) << a.body;

  a = call("throw_int", "{}");
  EXPECT_TRUE(a.body.starts_with("the command panicked: task ")) << a.body;
  // Nothing follows "panicked" when the thrown value carries no text.
  EXPECT_TRUE(a.body.ends_with(" panicked")) << a.body;

  // An ordinary call after four throws shows that the pool still takes work.
  a = call("fast_work", "{}");
  EXPECT_EQ(a.kind, Answer::Kind::Json);
  EXPECT_EQ(a.body, "\"fast\"");
}

TEST_F(Fixture, a_panic_in_async_work_reaches_the_hook_once) {
  std::vector<std::string> lines;
  std::mutex lock;
  // The hook runs on a pool thread, hence the lock. It refers to locals of this test, so the
  // previous hook must be put back before they go.
  auto previous = plim::set_panic_hook([&](std::string_view location, std::string_view message) {
    std::lock_guard guard(lock);
    lines.push_back(std::string(location) + "|" + std::string(message));
  });
  call("panic_work", R"({"text":"boom"})");
  plim::set_panic_hook(previous);
  // A second line would mean that run_guarded had reported the Panic again.
  ASSERT_EQ(lines.size(), 1u);
  // The location is where panic was called, in this file. A library exception would show the
  // command name and ":0" instead.
  EXPECT_NE(lines[0].find("dispatcher_test.cpp:"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("|boom"));
}

TEST_F(Fixture, task_numbers_count_up) {
  Answer a = call("panic_work", R"({"text":"x"})");
  Answer b = call("panic_work", R"({"text":"x"})");
  auto number = [](const std::string& body) {
    // stoull stops at the first character that is no digit, so the rest of the sentence does no
    // harm.
    return std::stoull(body.substr(std::string("the command panicked: task ").size()));
  };
  // The two calls run one after the other with no async work between them, so their numbers are
  // neighbours.
  EXPECT_EQ(number(b.body), number(a.body) + 1);
}

TEST(PanickedText, has_the_pool_description_forms) {
  const std::string message = "not a tick: 253402300800000";
  EXPECT_EQ(panicked_text(3, &message),
            "the command panicked: task 3 panicked with message \"not a tick: 253402300800000\"");
  // A null message picks the short form; it is not the same as an empty text, which would be
  // quoted.
  EXPECT_EQ(panicked_text(12, nullptr), "the command panicked: task 12 panicked");
}

}  // namespace
}  // namespace desktop
