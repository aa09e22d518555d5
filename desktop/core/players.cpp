#include "desktop/core/players.h"

namespace desktop {

std::shared_ptr<Player> players_take(Players& players, const std::string& label) {
  std::lock_guard guard(players.lock);
  auto found = players.map.find(label);
  if (found == players.map.end()) return nullptr;
  auto player = std::move(found->second);
  players.map.erase(found);
  return player;
}

}  // namespace desktop

namespace desktop {

// Until players exist there is nothing to stop; the media module replaces this.
void close_player_work(std::shared_ptr<Player> player) { player.reset(); }

}  // namespace desktop
