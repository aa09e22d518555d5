#pragma once
// Players: the media players of the process, one per window, by window label.
// A shared, reference-counted lock around the map; each Player has its own
// lock for its library calls (see the media module).

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace desktop {

struct Player;

struct Players {
  std::mutex lock;
  std::unordered_map<std::string, std::shared_ptr<Player>> map;
};

// Takes the window's player out of the map (null when it has none).
std::shared_ptr<Player> players_take(Players& players, const std::string& label);

// Stops a player that its window gave up; runs on the blocking pool.
void close_player_work(std::shared_ptr<Player> player);

}  // namespace desktop
