// The order in which a window's players come and go, against the stand-in
// library with its destruction held: a window's next player is made only
// once the one a stop took out has been destroyed (its video output has
// ended with it), other windows do not wait, and a destruction that never
// ends holds a start up only for the bound.
#include "desktop/core/windows/players.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "brisol/media/testing/fake_mpv.h"
#include "desktop/core/windows/player_calls.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;
using brisol::testing::fake_api;
using brisol::testing::fake_mpv;

// What the held library saw, in order: "create", "create while destroying",
// "destroy begins", "destroy ends".
struct Held {
  std::mutex lock;
  std::condition_variable changed;
  bool holding = false;
  int destroying = 0;
  std::vector<std::string> events;

  void note(std::string event) {
    events.push_back(std::move(event));
    changed.notify_all();
  }
};

Held& held() {
  static Held h;
  return h;
}

mpv_handle* held_create() {
  {
    std::lock_guard guard(held().lock);
    held().note(held().destroying > 0 ? "create while destroying" : "create");
  }
  return fake_api().create();
}

void held_terminate_destroy(mpv_handle* handle) {
  Held& h = held();
  {
    std::unique_lock guard(h.lock);
    ++h.destroying;
    h.note("destroy begins");
    h.changed.wait(guard, [&] { return !h.holding; });
  }
  fake_api().terminate_destroy(handle);
  std::lock_guard guard(h.lock);
  --h.destroying;
  h.note("destroy ends");
}

const brisol::MpvApi& held_api() {
  static const brisol::MpvApi api = [] {
    brisol::MpvApi a = fake_api();
    a.create = held_create;
    a.terminate_destroy = held_terminate_destroy;
    return a;
  }();
  return api;
}

const brisol::OptionPairs embedded{{"vid", "auto"}, {"wid", "4242"}};

struct PlayerOrder : ::testing::Test {
  Players players;

  void SetUp() override {
    fake_mpv().reset();
    std::lock_guard guard(held().lock);
    held().holding = false;
    held().destroying = 0;
    held().events.clear();
    players.api = &held_api();
  }
  void TearDown() override {
    release();
    for (auto& [label, player] : players.map) player_stop(*player);
  }

  void hold() {
    std::lock_guard guard(held().lock);
    held().holding = true;
  }
  void release() {
    std::lock_guard guard(held().lock);
    held().holding = false;
    held().changed.notify_all();
  }
  // Waits for the event to be seen `count` times; false after the limit.
  bool seen(const std::string& event, int count, std::chrono::milliseconds limit) {
    std::unique_lock guard(held().lock);
    return held().changed.wait_for(
        guard, limit, [&] { return std::count(held().events.begin(), held().events.end(), event) >= count; });
  }
  std::vector<std::string> events() {
    std::lock_guard guard(held().lock);
    return held().events;
  }
  // A stop of the window's player, as media_stop does it, held inside the
  // library's destruction until released.
  std::thread stop_held(const std::string& label) {
    hold();
    auto player = players_take(players, label);
    EXPECT_NE(player, nullptr);
    std::thread stopping([player] { player_stop(*player); });
    EXPECT_TRUE(seen("destroy begins", 1, 60s));
    return stopping;
  }
};

TEST_F(PlayerOrder, the_windows_next_player_is_made_once_the_stopped_one_is_destroyed) {
  ASSERT_TRUE(player_start(players, "window-1", embedded));
  std::thread stopping = stop_held("window-1");
  auto starting = std::async(std::launch::async, [&] { return player_start(players, "window-1", embedded); });
  // Were the start to go on, its handle would be made while the first is
  // still being destroyed; the hold gives it the time to.
  EXPECT_FALSE(seen("create while destroying", 1, 1s));
  release();
  stopping.join();
  EXPECT_TRUE(starting.get());
  EXPECT_EQ(events(), (std::vector<std::string>{"create", "destroy begins", "destroy ends", "create"}));
  EXPECT_EQ(fake_mpv().live_now(), 1u);
}

TEST_F(PlayerOrder, another_windows_start_does_not_wait_for_this_windows_stop) {
  players.stop_wait = 10min;
  ASSERT_TRUE(player_start(players, "window-1", embedded));
  std::thread stopping = stop_held("window-1");
  auto other = std::async(std::launch::async, [&] { return player_start(players, "window-2", embedded); });
  ASSERT_EQ(other.wait_for(60s), std::future_status::ready) << "window-2 waited for window-1";
  EXPECT_TRUE(other.get());
  release();
  stopping.join();
  EXPECT_EQ(events(), (std::vector<std::string>{"create", "destroy begins", "create while destroying",
                                                "destroy ends"}));
}

TEST_F(PlayerOrder, a_destruction_that_never_ends_holds_the_next_start_up_only_for_the_bound) {
  players.stop_wait = 100ms;
  ASSERT_TRUE(player_start(players, "window-1", embedded));
  std::thread stopping = stop_held("window-1");
  auto starting = std::async(std::launch::async, [&] { return player_start(players, "window-1", embedded); });
  ASSERT_EQ(starting.wait_for(60s), std::future_status::ready) << "the start waited past its bound";
  EXPECT_TRUE(starting.get());
  EXPECT_EQ(events().back(), "create while destroying");
  release();
  stopping.join();
  // Once destroyed, the old player holds no later start up.
  players.stop_wait = 10min;
  auto again = std::async(std::launch::async, [&] { return player_start(players, "window-1", embedded); });
  ASSERT_EQ(again.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(again.get());
  EXPECT_EQ(fake_mpv().live_now(), 1u);
}

// The outputs that draw into the window, by renderer, ahead of the page's
// options; a player that draws into no window gets none of them.
TEST_F(PlayerOrder, a_software_renderer_gives_the_plain_x11_output_and_hardware_the_gpu_one_first) {
  struct Case {
    WindowVideo video;
    std::vector<std::string> options;
  };
  // After the page's options, the core's own that keep a file local.
  std::vector<std::string> local;
  for (const auto& [name, value] : player_local_only_options()) local.push_back(name + "=" + value);
  const auto then_local = [&](std::vector<std::string> options) {
    options.insert(options.end(), local.begin(), local.end());
    return options;
  };
  const Case cases[] = {
      {WindowVideo::X11, then_local({"input-cursor=no", "vo=x11", "vid=auto", "wid=4242"})},
      {WindowVideo::GpuThenX11,
       then_local({"input-cursor=no", "vo=gpu,x11", "gpu-sw=yes", "vid=auto", "wid=4242"})},
  };
  const auto stop = [&] {
    if (auto player = players_take(players, "window-1")) player_stop(*player);
  };
  for (const Case& c : cases) {
    fake_mpv().reset();
    players.window_video = c.video;
    ASSERT_TRUE(player_start(players, "window-1", embedded));
    std::vector<std::string> options;
    for (const auto& call : fake_mpv().calls_now()) {
      if (call.starts_with("option ")) options.push_back(call.substr(call.find(' ', 7) + 1));
    }
    EXPECT_EQ(options, c.options);
    stop();
  }
  fake_mpv().reset();
  ASSERT_TRUE(player_start(players, "window-1", {{"vid", "no"}}));
  std::vector<std::string> bare{"create 1", "option 1 vid=no"};
  for (const auto& option : local) bare.push_back("option 1 " + option);
  bare.push_back("initialize 1");
  EXPECT_EQ(fake_mpv().calls_now(), bare);
}

}  // namespace
}  // namespace desktop
