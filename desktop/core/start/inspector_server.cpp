#include "desktop/core/start/inspector_server.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>

#include <charconv>

namespace desktop {
namespace {

bool is_port(std::string_view text) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return !text.empty() && text.front() != '+' && error == std::errc() && end == text.data() + text.size() &&
         port >= 1 && port <= 65535;
}

bool is_loopback_four(const std::string& address) {
  in_addr four{};
  // inet_pton takes the strict dotted decimal form alone, which every parser
  // reads as the same address.
  return ::inet_pton(AF_INET, address.c_str(), &four) == 1 && (ntohl(four.s_addr) >> 24) == 127;
}

bool is_loopback_six(const std::string& address) {
  in6_addr six{};
  return ::inet_pton(AF_INET6, address.c_str(), &six) == 1 && IN6_IS_ADDR_LOOPBACK(&six);
}

}  // namespace

bool is_loopback_inspector_server(std::string_view server) {
  const std::size_t colon = server.rfind(':');
  if (colon == std::string_view::npos) return false;
  if (!is_port(server.substr(colon + 1))) return false;
  const std::string_view address = server.substr(0, colon);
  // The engine takes an IPv6 address in brackets too, as in an address bar.
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
    return is_loopback_six(std::string(address.substr(1, address.size() - 2)));
  return is_loopback_four(std::string(address)) || is_loopback_six(std::string(address));
}

InspectorServerChoice inspector_server_choice(std::string_view server) {
  if (is_loopback_inspector_server(server)) {
    return {true,
            fmt::format("inspector: the test mode's inspector server is on at {}, which only programs on "
                        "this machine reach",
                        server)};
  }
  return {false,
          fmt::format("inspector: the test mode's inspector server at {} was dropped, since it takes only a "
                      "loopback address (127.0.0.1 to 127.255.255.255, or ::1) and a port",
                      server)};
}

}  // namespace desktop
