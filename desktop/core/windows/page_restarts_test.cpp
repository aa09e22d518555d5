#include "desktop/core/windows/page_restarts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace desktop {
namespace {

using namespace std::chrono_literals;
using Paths = std::vector<std::string>;

// An ending of the web process at `at`, with `in_flight` handed to the
// engine and not drawn; before it, the page reported `drawn` drawn (each
// handed over and drawn).
struct Ending {
  std::chrono::milliseconds at;
  Paths in_flight;
  Paths drawn = {};
};

// What the window did at each ending: "refused R, suspected S, again after
// P ms" or "refused R, suspected S, given up".
std::vector<std::string> run(const std::vector<Ending>& endings) {
  const auto start = std::chrono::steady_clock::time_point{} + 1000h;
  PageRestarts restarts;
  PagePictures pictures;
  std::vector<std::string> done;
  for (const Ending& ending : endings) {
    EXPECT_TRUE(note_page_pictures(pictures, {{"handed", ending.drawn}, {"drawn", ending.drawn}}));
    EXPECT_TRUE(note_page_pictures(pictures, {{"handed", ending.in_flight}}));
    const AfterEnding after = page_after_ending(restarts, pictures, start + ending.at);
    std::string text = "refused " + std::to_string(after.named.refused.size()) + ", suspected " +
                       std::to_string(after.named.suspected.size()) + ", ";
    text += after.give_up ? "given up" : "again after " + std::to_string(after.pause.count()) + " ms";
    done.push_back(text);
  }
  return done;
}

Paths numbered(const std::string& stem, int from, int to) {
  Paths paths;
  for (int i = from; i <= to; ++i) paths.push_back("/folder/" + stem + "-" + std::to_string(i) + ".png");
  return paths;
}

template <class T>
std::vector<T> joined(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Twenty crashers in a folder of twelve photographs, all in the engine at
// the first ending (the engine draws a page's image tiles at once); the
// page that starts again draws the photographs, then each suspect alone,
// and each crasher ends the engine once more, 1.3 s after the last ending
// (13 endings in 17 s were seen).
std::vector<Ending> twenty_crashers() {
  std::vector<Ending> endings{{0ms, joined(numbered("crasher", 1, 20), numbered("photo", 1, 12))}};
  for (int i = 1; i <= 20; ++i) {
    endings.push_back({std::chrono::milliseconds(1300 * i), numbered("crasher", i, i),
                       i == 1 ? numbered("photo", 1, 12) : Paths{}});
  }
  return endings;
}

std::vector<std::string> twenty_crashers_done() {
  std::vector<std::string> done{"refused 0, suspected 32, again after 0 ms"};
  for (const char* pause : {"500", "1000", "2000"})
    done.push_back(std::string("refused 1, suspected 0, again after ") + pause + " ms");
  while (done.size() < 21) done.push_back("refused 1, suspected 0, again after 2000 ms");
  return done;
}

TEST(PageRestarts, an_ending_that_names_suspects_never_gives_the_window_up_and_a_close_one_waits_longer) {
  const struct {
    const char* what;
    std::vector<Ending> endings;
    std::vector<std::string> done;
  } cases[] = {
      {"one crasher beside three photographs, then alone",
       {{0ms, {"/f/a.jpg", "/f/bad.png", "/f/b.jpg", "/f/c.jpg"}},
        {4s, {"/f/bad.png"}, {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg"}}},
       {"refused 0, suspected 4, again after 0 ms", "refused 1, suspected 0, again after 500 ms"}},
      {"twenty crashers in a folder cost twenty-one endings", twenty_crashers(), twenty_crashers_done()},
      // Crashers met four at a time beside pictures the engine never drew: in
      // a run of close endings each ending refuses what it names, so that
      // each crasher costs one ending and not two, at the cost of the new
      // pictures beside it.
      {"crashers among new pictures, four in the engine at each ending",
       {{0ms, {"/f/1.jpg", "/f/2.jpg", "/f/3.jpg", "/f/bad-1.png"}},
        {2s, {"/f/5.jpg", "/f/6.jpg", "/f/7.jpg", "/f/bad-2.png"}},
        {4s, {"/f/9.jpg", "/f/bad-3.png"}}},
       {"refused 0, suspected 4, again after 0 ms", "refused 4, suspected 0, again after 500 ms",
        "refused 2, suspected 0, again after 1000 ms"}},
      {"endings a minute apart each start the page at once",
       {{0ms, {"/f/bad-1.png"}}, {60s, {"/f/bad-2.png"}}, {120s, {"/f/bad-3.png"}}},
       {"refused 1, suspected 0, again after 0 ms", "refused 1, suspected 0, again after 0 ms",
        "refused 1, suspected 0, again after 0 ms"}},
      {"the pause comes down once the endings stop coming close",
       {{0ms, {"/f/bad-1.png"}},
        {10s, {"/f/bad-2.png"}},
        {20s, {"/f/bad-3.png"}},
        {50s, {"/f/bad-4.png"}},
        {55s, {"/f/bad-5.png"}}},
       {"refused 1, suspected 0, again after 0 ms", "refused 1, suspected 0, again after 500 ms",
        "refused 1, suspected 0, again after 1000 ms", "refused 1, suspected 0, again after 0 ms",
        "refused 1, suspected 0, again after 500 ms"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.endings), c.done) << c.what;
}

// An ending that names nobody (nothing in the engine, or only what is
// refused already) is the page's own: the second within a minute of the
// last such ending gives the page up, whatever endings named suspects in
// between.
TEST(PageRestarts, an_ending_that_names_nobody_gives_the_page_up_when_another_came_within_a_minute) {
  const struct {
    const char* what;
    std::vector<Ending> endings;
    std::vector<std::string> done;
  } cases[] = {
      {"two a moment apart",
       {{0ms, {}}, {2s, {}}},
       {"refused 0, suspected 0, again after 0 ms", "refused 0, suspected 0, given up"}},
      {"two a minute apart",
       {{0ms, {}}, {60s, {}}},
       {"refused 0, suspected 0, again after 0 ms", "refused 0, suspected 0, again after 0 ms"}},
      {"one naming nobody, one naming a crasher, one naming nobody",
       {{0ms, {}}, {5s, {"/f/bad.png"}}, {10s, {}}},
       {"refused 0, suspected 0, again after 0 ms", "refused 1, suspected 0, again after 500 ms",
        "refused 0, suspected 0, given up"}},
      {"one naming a crasher, then one naming only what is refused already",
       {{0ms, {"/f/bad.png"}}, {3s, {"/f/bad.png"}}},
       {"refused 1, suspected 0, again after 0 ms", "refused 0, suspected 0, again after 500 ms"}},
      {"twenty crashers, then one naming nobody", joined(twenty_crashers(), {{27s, {}}}),
       joined(twenty_crashers_done(), {"refused 0, suspected 0, again after 2000 ms"})},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.endings), c.done) << c.what;
}

}  // namespace
}  // namespace desktop
