#pragma once
// The inspector server the test mode keeps for its WebDriver service: only on
// a loopback address, since whoever reaches the port runs script in the page
// and, through the page's commands, reads and writes the user's files.
//
// WebKitGTK reads WEBKIT_INSPECTOR_SERVER as an address, a colon and a port,
// split at the last colon, and listens on the address as it stands, numeric
// only (an IPv6 one bare or in brackets): a host name ("localhost") or a short
// form ("127.1") starts no server at all (tried with WebKitGTK 2.50). So the
// rule takes a numeric loopback address alone (127.0.0.0/8 in dotted
// decimal, or ::1 in any of its spellings, bare or in brackets) and a port
// from 1 to 65535; anything else, every interface's 0.0.0.0 and :: among it,
// is dropped.
//
// Pure functions; any thread.

#include <string>
#include <string_view>

namespace desktop {

// Whether `server` ("address:port") names a loopback address and a port.
bool is_loopback_inspector_server(std::string_view server);

struct InspectorServerChoice {
  bool kept = false;
  std::string line;  // the core's start line that says what became of it
};

// What the test mode does with the server the environment names.
InspectorServerChoice inspector_server_choice(std::string_view server);

}  // namespace desktop
