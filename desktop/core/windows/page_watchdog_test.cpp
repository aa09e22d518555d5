#include "desktop/core/windows/page_watchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace desktop {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One thing that happens to the watchdog, at a time on a fake clock.
struct Step {
  enum Kind { Look, Answer, Ended, Started } kind;
  std::chrono::milliseconds at{};
  WatchedWindow window = WatchedWindow::Running;  // for Look
  std::uint64_t ping = 0;                         // for Answer: which ping
  std::optional<std::uint64_t> memory = {};       // for Look: the web process's, in MiB
};

constexpr std::uint64_t mib = 1024 * 1024;

Step look(std::chrono::milliseconds at, WatchedWindow window = WatchedWindow::Running) {
  return {Step::Look, at, window};
}
Step look_at_memory(std::chrono::milliseconds at, std::optional<std::uint64_t> memory) {
  return {Step::Look, at, WatchedWindow::Running, 0, memory};
}
Step answer(std::chrono::milliseconds at, std::uint64_t ping) { return {Step::Answer, at, {}, ping}; }
Step ended(std::chrono::milliseconds at) { return {Step::Ended, at}; }
Step started(std::chrono::milliseconds at) { return {Step::Started, at}; }

// Looks once a page_look_every from `from` up to `to`, both included.
std::vector<Step> looks(std::chrono::milliseconds from, std::chrono::milliseconds to,
                        WatchedWindow window = WatchedWindow::Running) {
  std::vector<Step> steps;
  for (auto at = from; at <= to; at += page_look_every) steps.push_back(look(at, window));
  return steps;
}

// Looks once a second from 0 s, the web process holding `memory` MiB at
// each.
std::vector<Step> looks_at_memory(const std::vector<std::optional<std::uint64_t>>& memory) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < memory.size(); ++i) {
    steps.push_back(look_at_memory(std::chrono::seconds(i), memory[i]));
  }
  return steps;
}

const char* why_text(PageUnanswered why) {
  switch (why) {
    case PageUnanswered::No:
      return "not asked";
    case PageUnanswered::ForTheBound:
      return "asked for the bound";
    case PageUnanswered::TakingMemory:
      return "asked for memory";
  }
  return "?";
}

std::vector<Step> joined(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What the watchdog answered, in the order it answered: "ping N" and "end at
// T ms" (waits are left out), and why for each ending; and how often it read
// the web process's memory.
enum class Reads { Untold, Told };

std::vector<std::string> run(const std::vector<Step>& steps, Reads reads_told = Reads::Untold) {
  const auto start = Clock::time_point{} + 1000h;
  PageWatchdog watchdog;
  std::vector<std::string> said;
  std::size_t reads = 0;
  for (const Step& step : steps) {
    const std::string at = std::to_string(step.at.count()) + " ms";
    switch (step.kind) {
      case Step::Look: {
        const PageLook answer = page_look(watchdog, start + step.at, step.window, [&] {
          ++reads;
          return step.memory.has_value() ? std::optional<std::uint64_t>(*step.memory * mib) : std::nullopt;
        });
        if (answer.action == PageLookAction::Ping) said.push_back("ping " + std::to_string(answer.ping));
        if (answer.action == PageLookAction::EndWebProcess) {
          said.push_back("end at " + at + (answer.why == PageUnanswered::TakingMemory ? " for memory" : ""));
        }
        break;
      }
      case Step::Answer:
        page_answered(watchdog, step.ping);
        break;
      case Step::Ended:
        said.push_back(why_text(page_watch_ended(watchdog)));
        break;
      case Step::Started:
        page_watch_started(watchdog);
        break;
    }
  }
  if (reads_told == Reads::Told) said.push_back(std::to_string(reads) + " reads");
  return said;
}

TEST(PageWatchdog, a_page_is_pinged_once_a_second_and_ended_when_it_leaves_a_ping_unanswered_for_the_bound) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> said;
  } cases[] = {
      {"each ping answered before the next look",
       joined({{look(0ms), answer(200ms, 1), look(1s), answer(1200ms, 2), look(2s)}}),
       {"ping 1", "ping 2", "ping 3"}},
      {"an answer 11 s late ends nothing, and the next look pings again",
       joined({looks(0ms, 11s), {answer(11500ms, 1)}, looks(12s, 13s)}),
       {"ping 1", "ping 2"}},
      {"no answer: ended at the bound, once, and nothing more until the ending comes",
       joined({looks(0ms, 20s)}),
       {"ping 1", "end at 12000 ms"}},
      {"the ending asked for is the watchdog's; the new page is pinged afresh",
       joined({looks(0ms, 12s), {ended(12500ms)}, looks(13s, 15s), {started(15500ms)}, looks(16s, 16s)}),
       {"ping 1", "end at 12000 ms", "asked for the bound", "ping 2"}},
      // The core was held (a stopped process, a starved machine) for 15 s
      // while a ping waited: the wait starts again at the late look.
      {"a late look starts the wait afresh",
       joined({looks(0ms, 5s), looks(20s, 32s)}),
       {"ping 1", "end at 32000 ms"}},
      {"a look 3 s after the last is not yet late",
       joined({looks(0ms, 5s), looks(8s, 12s)}),
       {"ping 1", "end at 12000 ms"}},
      // The web process ended for another reason while a ping waited: the
      // ending is not the watchdog's, no ping goes to a page that is not
      // there, and the old ping's answer does not count for the new one.
      {"an ending while a ping waits",
       joined({looks(0ms, 4s),
               {ended(4500ms)},
               looks(5s, 20s),
               {started(20500ms), answer(20600ms, 1)},
               looks(21s, 33s)}),
       {"ping 1", "not asked", "ping 2", "end at 33000 ms"}},
      {"an answer to an older ping leaves the newer one waiting",
       joined({{look(0ms), answer(100ms, 1), look(1s), answer(1100ms, 1)}, looks(2s, 13s)}),
       {"ping 1", "ping 2", "end at 13000 ms"}},
      // A window given up has no page to watch; one that closes is waiting
      // for its page's last lines, which may take the page a moment.
      {"a given-up window is never pinged nor ended",
       joined({looks(0ms, 2s), looks(3s, 60s, WatchedWindow::GivenUp)}),
       {"ping 1"}},
      {"a closing window is never ended, though its ping went unanswered",
       joined({looks(0ms, 5s), looks(6s, 30s, WatchedWindow::Closing)}),
       {"ping 1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.steps), c.said) << c.what;
}

// The memory is read only while a ping waits, from the look after it was
// sent; what the web process held then is the mark.
TEST(PageWatchdog, a_page_that_answers_nothing_while_it_takes_half_a_gigabyte_more_is_ended_at_once) {
  const std::uint64_t most = page_runaway_growth / mib;
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> said;
  } cases[] = {
      {"a runaway",
       looks_at_memory({200, 300, 600, 300 + most - 1, 300 + most, 4000}),
       {"ping 1", "end at 4000 ms for memory", "4 reads"}},
      // A page held by a large picture or a busy machine keeps what it took.
      {"a busy page that holds its memory is ended at the bound",
       looks_at_memory({1200, 1200, 1300, 1300, 1300, 1300, 1300, 1300, 1300, 1300, 1300, 1300, 1300}),
       {"ping 1", "end at 12000 ms", "11 reads"}},
      {"memory that cannot be told leaves the bound",
       looks_at_memory({std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt}),
       {"ping 1", "end at 12000 ms", "11 reads"}},
      {"memory given back is no runaway",
       looks_at_memory({900, 900, 300, 300 + most - 1, 900}),
       {"ping 1", "4 reads"}},
      // Each answered ping clears the mark: a page that takes memory while it
      // answers is the engine's to limit (page_memory.h), not the watchdog's.
      {"a page that answers between its growth",
       joined({looks_at_memory({100, 200}),
               {answer(1500ms, 1), look_at_memory(2s, 900), look_at_memory(3s, 900), answer(3500ms, 2),
                look_at_memory(4s, 1500), look_at_memory(5s, 1600)}}),
       {"ping 1", "ping 2", "ping 3", "3 reads"}},
      {"the ending asked for memory",
       joined({looks_at_memory({100, 100, 100 + most}), {ended(2500ms)}}),
       {"ping 1", "end at 2000 ms for memory", "asked for memory", "2 reads"}},
      // The core was held for 10 s: what the web process took meanwhile is no
      // sign, and the mark is taken afresh.
      {"a held core takes the mark afresh",
       joined(
           {looks_at_memory({100, 100}), {look_at_memory(12s, 100 + most), look_at_memory(13s, 100 + most)}}),
       {"ping 1", "3 reads"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.steps, Reads::Told), c.said) << c.what;
}

}  // namespace
}  // namespace desktop
