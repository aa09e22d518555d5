// The media commands: the window's long-lived player (media_start,
// media_send, media_read, media_stop) and the short-lived jobs (media_probe,
// media_frame, media_version). All of them run on the blocking pool.
#include <memory>

#include "brisol/media/mpv_frame.h"
#include "brisol/media/mpv_probe.h"
#include "brisol/media/mpv_versions.h"
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/state/app.h"
#include "desktop/core/windows/players.h"

namespace desktop {
namespace {

Answer media_start(Call& c) {
  const std::string label = c.window();
  auto options = c.pairs("options");
  if (!c.ok()) return c.refusal();
  // A share of the table of players is held for as long as the command works on it.
  std::shared_ptr<Players> players = c.app().players;
  // A start also ends the window's earlier player, and that one stays ended when the new start
  // fails.
  return answer_from(player_start(*players, label, options));
}

Answer media_send(Call& c) {
  const std::string label = c.window();
  auto args = c.texts("args");
  if (!c.ok()) return c.refusal();
  std::shared_ptr<Players> players = c.app().players;
  // The lookup and the send are two steps. A stop may come between them; the player held here is
  // then still a valid object, and player_send answers that it has been stopped.
  auto player = players_get(*players, label);
  if (!player) return answer_failure(std::move(player.error()));
  return answer_from(player_send(**player, args));
}

Answer media_read(Call& c) {
  const std::string label = c.window();
  auto name = c.text("name");
  if (!c.ok()) return c.refusal();
  std::shared_ptr<Players> players = c.app().players;
  auto player = players_get(*players, label);
  if (!player) return answer_failure(std::move(player.error()));
  // The text becomes a JSON string and is not parsed: the property value no is answered as "no"
  // with its quotes, and an empty value as "".
  return answer_from(player_read(**player, name),
                     [](const std::string& text) { return nlohmann::ordered_json(text); });
}

Answer media_stop(Call& c) {
  const std::string label = c.window();
  if (!c.ok()) return c.refusal();
  std::shared_ptr<Players> players = c.app().players;
  // Taking the player out of the table first means later lookups find none, while player_stop
  // waits for a command still in flight. With no player there is nothing to do and the answer is
  // null as well, so a stop can be repeated.
  if (auto player = players_take(*players, label)) player_stop(*player);
  return answer_null();
}

Answer media_probe(Call& c) {
  auto path = c.text("path");
  // Only the type is checked here. A deadline of 0 passes as a number and is refused by mpv_probe,
  // whose message becomes the answer.
  auto seconds = c.number("seconds");
  if (!c.ok()) return c.refusal();
  return answer_from(brisol::mpv_probe(path, seconds), [](const brisol::Probe& p) {
    return nlohmann::ordered_json{{"duration", p.duration}, {"format", p.format}, {"tracks", p.tracks}};
  });
}

Answer media_frame(Call& c) {
  auto path = c.text("path");
  auto at = c.number("at");
  auto seconds = c.number("seconds");
  if (!c.ok()) return c.refusal();
  auto reply = brisol::frame_at(path, at, seconds);
  if (!reply) return answer_failure(std::move(reply.error()));
  // Answered as raw bytes, not JSON; a 160 by 120 picture comes to 8 + 160 * 120 * 4 = 76,808
  // bytes.
  return answer_raw(std::move(*reply));
}

Answer media_version(Call& c) {
  if (!c.ok()) return c.refusal();
  return answer_from(brisol::mpv_versions(), [](const brisol::Versions& v) {
    return nlohmann::ordered_json{{"mpv", v.mpv}, {"api", v.api}, {"ffmpeg", v.ffmpeg}};
  });
}

}  // namespace

std::vector<CommandRow> media_commands() {
  return {
      {"media_version", Runs::Async, media_version}, {"media_start", Runs::Async, media_start},
      {"media_send", Runs::Async, media_send},       {"media_read", Runs::Async, media_read},
      {"media_stop", Runs::Async, media_stop},       {"media_probe", Runs::Async, media_probe},
      {"media_frame", Runs::Async, media_frame},
  };
}

}  // namespace desktop
