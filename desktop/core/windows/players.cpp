#include "desktop/core/windows/players.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>

#include "brisol/media/mpv_text.h"
#include "desktop/core/windows/player_calls.h"

namespace desktop {
namespace {

// Workarounds for libmpv 0.35 (Debian 12); each can go once the oldest
// supported libmpv has what the page asks for.
namespace libmpv_035 {

// With "wid" the library makes its own child window in ours and, unless told
// otherwise, takes the pointer's events there; the video child window has to
// see them to send them to the page. Set first, so that a page that names
// the option itself still has the last word.
bool embeds(const brisol::OptionPairs& options) {
  return std::any_of(options.begin(), options.end(), [](const auto& pair) { return pair.first == "wid"; });
}
constexpr const char* pointer_option = "input-cursor";
constexpr const char* pointer_value = "no";

// 0.35 knows no "ignore" for video-aspect-method. Its way to square pixels is
// video-aspect-override "no", and "-1" gives the file's aspect back.
bool sets_aspect_method(const std::vector<std::string>& args) {
  return args.size() == 3 && args[0] == "set" && args[1] == "video-aspect-method";
}

int run(const brisol::MpvApi& api, mpv_handle* handle, std::vector<const char*> args) {
  args.push_back(nullptr);
  return api.command(handle, args.data());
}

// The command as sent, then what 0.35 needs around it.
int send(const brisol::MpvApi& api, mpv_handle* handle, const std::vector<std::string>& args,
         std::vector<const char*>& array) {
  int result = api.command(handle, array.data());
  if (!sets_aspect_method(args)) return result;
  if (args[2] == "ignore") {
    if (result < 0) result = run(api, handle, {"set", "video-aspect-override", "no"});
  } else if (result >= 0) {
    run(api, handle, {"set", "video-aspect-override", "-1"});
  }
  return result;
}

}  // namespace libmpv_035

// Left to itself on X11, the library passes over a software OpenGL renderer
// (any machine without graphics hardware) and takes its SDL output, which
// opens a window of its own and ignores "wid". With a window to draw in, the
// outputs are those that honour it. On graphics hardware: the GPU output,
// then the plain X11 one. On a software renderer the plain X11 one alone:
// the GPU output would run Mesa's software driver on the library's output
// thread, which crashed there under load (taking the process with it), and
// the X11 output needs no GL. When none starts there is no video, never a
// window of its own. Set before the page's options, which have the last word.
namespace x11_video_outputs {
constexpr std::pair<const char*, const char*> hardware[] = {{"vo", "gpu,x11"}, {"gpu-sw", "yes"}};
constexpr std::pair<const char*, const char*> software[] = {{"vo", "x11"}};

std::span<const std::pair<const char*, const char*>> options_for(WindowVideo video) {
  if (video == WindowVideo::X11) return software;
  return hardware;
}
}  // namespace x11_video_outputs

}  // namespace

namespace {
std::atomic<PlayerDestroyedHook> player_destroyed_hook{nullptr};
std::atomic<int> alive{0};

void destroy_handle(const brisol::MpvApi& api, mpv_handle* handle) {
  api.terminate_destroy(handle);
  alive.fetch_sub(1);
  if (auto hook = player_destroyed_hook.load()) hook();
}

bool is_ready(const std::shared_future<void>& destroyed) {
  return destroyed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Under the map's lock.
void forget_stopped(Players& players) {
  for (auto it = players.stopping.begin(); it != players.stopping.end();) {
    std::erase_if(it->second, is_ready);
    it = it->second.empty() ? players.stopping.erase(it) : std::next(it);
  }
}

// Waits, up to the bound, until the players taken out of the map for the
// window have been destroyed: their video outputs have ended then, and the
// window's next output is made on its own.
void wait_for_stops(Players& players, const std::string& label) {
  std::vector<std::shared_future<void>> pending;
  {
    std::lock_guard guard(players.lock);
    forget_stopped(players);
    if (auto found = players.stopping.find(label); found != players.stopping.end()) pending = found->second;
  }
  const auto until = std::chrono::steady_clock::now() + players.stop_wait;
  for (const auto& destroyed : pending) destroyed.wait_until(until);
}
}  // namespace

int players_alive() { return alive.load(); }

void set_player_destroyed_hook(PlayerDestroyedHook hook) { player_destroyed_hook.store(hook); }

std::shared_ptr<Player> players_take(Players& players, const std::string& label) {
  std::lock_guard guard(players.lock);
  auto found = players.map.find(label);
  if (found == players.map.end()) return nullptr;
  auto player = std::move(found->second);
  players.map.erase(found);
  forget_stopped(players);
  players.stopping[label].push_back(player->destroyed);
  return player;
}

plim::Result<std::shared_ptr<Player>> players_get(Players& players, const std::string& label) {
  std::lock_guard guard(players.lock);
  auto found = players.map.find(label);
  if (found == players.map.end()) return plim::failure("this window has no player");
  return found->second;
}

plim::Result<LockedPlayer> player_lock(Player& player) {
  std::unique_lock guard(player.lock);
  if (player.handle == nullptr) return plim::failure("the player has been stopped");
  mpv_handle* handle = player.handle;
  return LockedPlayer{std::move(guard), handle};
}

void player_stop(Player& player) {
  std::lock_guard guard(player.lock);
  if (player.handle == nullptr) return;
  destroy_handle(*player.api, player.handle);
  player.handle = nullptr;
  player.gone.set_value();
}

void close_player_work(std::shared_ptr<Player> player) {
  if (player) player_stop(*player);
}

plim::Result<void> player_start(Players& players, const std::string& label,
                                const brisol::OptionPairs& options) {
  // The window's old player goes before the new one is made, whatever follows,
  // and so do those a stop or a closing took out and is still destroying.
  if (auto old = players_take(players, label)) player_stop(*old);
  wait_for_stops(players, label);
  for (const auto& [name, value] : options) {
    auto c_name = brisol::c_string(name);
    if (!c_name) return plim::failure(std::move(c_name.error()));
    auto c_value = brisol::c_string(value);
    if (!c_value) return plim::failure(std::move(c_value.error()));
  }
  if (auto admitted = admit_page_options(options); !admitted)
    return plim::failure(std::move(admitted.error()));

  const brisol::MpvApi* library = players.api;
  if (library == nullptr) {
    auto real = brisol::real_mpv();
    if (!real) return plim::failure(std::move(real.error()));
    library = *real;
  }
  const brisol::MpvApi& api = *library;
  mpv_handle* handle = api.create();
  if (handle == nullptr) return plim::failure("mpv_create answered null");
  alive.fetch_add(1);
  const auto fail = [&](std::string text) {
    destroy_handle(api, handle);
    return plim::failure(std::move(text));
  };
  if (libmpv_035::embeds(options)) {
    api.set_option_string(handle, libmpv_035::pointer_option, libmpv_035::pointer_value);
    for (const auto& [name, value] : x11_video_outputs::options_for(players.window_video.load()))
      api.set_option_string(handle, name, value);
  }
  // The page's options, then the core's own, which have the last word.
  for (const auto* pairs : {&options, &player_local_only_options()}) {
    for (const auto& [name, value] : *pairs) {
      const int result = api.set_option_string(handle, name.c_str(), value.c_str());
      if (result < 0) {
        return fail(
            fmt::format("mpv_set_option_string {}={}: {}", name, value, brisol::mpv_error_text(api, result)));
      }
    }
  }
  const int result = api.initialize(handle);
  if (result < 0) return fail("mpv_initialize: " + brisol::mpv_error_text(api, result));

  auto player = std::make_shared<Player>(api, handle);
  std::shared_ptr<Player> overtaken;
  {
    std::lock_guard guard(players.lock);
    auto& slot = players.map[label];
    overtaken = std::move(slot);  // a second start for this window finished in between
    slot = std::move(player);
  }
  if (overtaken) player_stop(*overtaken);
  return {};
}

plim::Result<void> player_send(Player& player, const std::vector<std::string>& args) {
  auto locked = player_lock(player);
  if (!locked) return plim::failure(std::move(locked.error()));
  if (auto checked = brisol::c_strings(args); !checked) return plim::failure(std::move(checked.error()));
  auto admitted = admit_page_command(args);
  if (!admitted) return plim::failure(std::move(admitted.error()));
  auto strings = brisol::c_strings(*admitted);
  if (!strings) return plim::failure(std::move(strings.error()));
  auto array = brisol::c_string_array(*strings);
  const int result = libmpv_035::send(*player.api, locked->handle, *admitted, array);
  if (result < 0) {
    return plim::failure(fmt::format("mpv_command {}: {}", args.empty() ? std::string() : args.front(),
                                     brisol::mpv_error_text(*player.api, result)));
  }
  return {};
}

plim::Result<std::string> player_read(Player& player, const std::string& name) {
  auto locked = player_lock(player);
  if (!locked) return plim::failure(std::move(locked.error()));
  auto c_name = brisol::c_string(name);
  if (!c_name) return plim::failure(std::move(c_name.error()));
  return brisol::mpv_property_text(*player.api, locked->handle, c_name->c_str());
}

}  // namespace desktop
