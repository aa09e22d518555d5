#pragma once
// Players: the media players of the process, one per window, by window label.
//
// `Players` is one lock around the map, taken for one removal, lookup or
// insertion at a time, never while the library runs. Each `Player` is its
// own lock around its library handle, held across every library call on it,
// so one window's commands run one at a time while different windows'
// players run in parallel. No two of these locks are ever held together.
//
// A Player is shared by the map and by every command in flight that looked
// it up. Its handle is destroyed only by `player_stop`, so every Player taken
// out of the map passes through it; a stopped Player never runs again.
// mpv_terminate_destroy can take long: it never runs on the main thread.
//
// The library's video output lives on a thread of its own, which
// mpv_terminate_destroy ends (with the output's GL context and X connection)
// before it returns; nothing short of that lets the output go. A window's
// next player is therefore made only once every player taken out of the map
// for that window has been destroyed, or a bound has passed: a stop and the
// next start arrive from the page one after the other but run on different
// threads of the pool, and two outputs of one window must never overlap.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "brisol/media/mpv_api.h"
#include "brisol/media/mpv_load.h"
#include "plim/result.h"

namespace desktop {

struct Player {
  Player(const brisol::MpvApi& library, mpv_handle* running)
      : api(&library), handle(running), destroyed(gone.get_future().share()) {}
  const brisol::MpvApi* api;
  std::mutex lock;
  mpv_handle* handle;  // null once stopped
  // Ready once the handle is destroyed (set by `player_stop`), so that a wait
  // for it can have a bound while `lock` is held across the destruction.
  std::promise<void> gone;
  std::shared_future<void> destroyed;
};

// The video outputs a player that draws into a window may take.
enum class WindowVideo {
  GpuThenX11,  // graphics hardware: the GPU output, the plain X11 one failing that
  X11,         // a software OpenGL renderer, or none: the plain X11 output alone
};

struct Players {
  std::mutex lock;
  std::unordered_map<std::string, std::shared_ptr<Player>> map;
  // By window, the players taken out of the map that may not be destroyed
  // yet (the futures of their `destroyed`); ready ones are cleared out.
  std::unordered_map<std::string, std::vector<std::shared_future<void>>> stopping;
  // The library players are made with: null for the real one, loaded at the
  // first start; tests put a stand-in here.
  const brisol::MpvApi* api = nullptr;
  // Set once by the shell from the display's GL renderer, before any start.
  std::atomic<WindowVideo> window_video{WindowVideo::GpuThenX11};
  // How long a start waits for the window's players being stopped; past it
  // the start goes on (a library cut off from the display may never finish).
  std::chrono::milliseconds stop_wait{std::chrono::seconds(10)};
};

// Takes the window's player out of the map (null when it has none); the
// window's next start waits for it to be stopped.
std::shared_ptr<Player> players_take(Players& players, const std::string& label);

// The window's player, left in the map; "this window has no player".
plim::Result<std::shared_ptr<Player>> players_get(Players& players, const std::string& label);

// A Player locked with its running handle.
struct LockedPlayer {
  std::unique_lock<std::mutex> guard;
  mpv_handle* handle;
};

// Locks the player; "the player has been stopped" once it has no handle.
plim::Result<LockedPlayer> player_lock(Player& player);

// Destroys the handle under the player's lock; nothing when already stopped.
void player_stop(Player& player);

// Runs on the destroying thread right after a player's handle is destroyed,
// so that the window module can put back what the library changed for the
// whole process (the X error handler). Set once by the window module.
using PlayerDestroyedHook = void (*)();
void set_player_destroyed_hook(PlayerDestroyedHook hook);

// Player handles of the process not yet destroyed, those still being made or
// stopped included.
int players_alive();

// Stops a player that its window gave up; runs on the blocking pool and
// reports nothing.
void close_player_work(std::shared_ptr<Player> player);

// The work of the media commands (all of it blocking: run on the pool). The
// page's options and commands are admitted by `player_calls` first; a start
// refused there has still stopped the window's old player.
plim::Result<void> player_start(Players& players, const std::string& label,
                                const brisol::OptionPairs& options);
plim::Result<void> player_send(Player& player, const std::vector<std::string>& args);
plim::Result<std::string> player_read(Player& player, const std::string& name);

}  // namespace desktop
