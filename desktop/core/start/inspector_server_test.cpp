#include "desktop/core/start/inspector_server.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

TEST(InspectorServer, only_a_numeric_loopback_address_and_a_port_are_kept) {
  struct Case {
    const char* server;
    bool kept;
  };
  const Case cases[] = {
      {"127.0.0.1:9222", true},
      {"127.0.0.1:1", true},
      {"127.0.0.1:65535", true},
      {"127.1.2.3:9222", true},
      {"127.255.255.255:9222", true},
      {"::1:9222", true},
      {"0:0:0:0:0:0:0:1:9222", true},
      {"[::1]:9222", true},
      // every interface
      {"0.0.0.0:9224", false},
      {":::9224", false},
      {"0::0:9224", false},
      // other machines' addresses, and ours on the network
      {"192.168.1.10:9222", false},
      {"10.0.0.1:9222", false},
      {"128.0.0.1:9222", false},
      {"126.255.255.255:9222", false},
      {"::2:9222", false},
      {"fe80::1:9222", false},
      // forms other parsers read as other addresses, or as none
      {"127.1:9222", false},
      {"0177.0.0.1:9222", false},
      {"0x7f.0.0.1:9222", false},
      {"127.0.0.1 :9222", false},
      {" 127.0.0.1:9222", false},
      {"[127.0.0.1]:9222", false},
      {"[::1:9222", false},
      {"::1]:9222", false},
      {"[]:9222", false},
      {"[::]:9222", false},
      {"::1%lo:9222", false},
      {"::ffff:127.0.0.1:9222", false},
      // names: the engine starts no server for them
      {"localhost:9222", false},
      {"localhost.localdomain:9222", false},
      // ports
      {"127.0.0.1", false},
      {"127.0.0.1:", false},
      {"127.0.0.1:0", false},
      {"127.0.0.1:65536", false},
      {"127.0.0.1:+9222", false},
      {"127.0.0.1:-1", false},
      {"127.0.0.1:9222x", false},
      {"127.0.0.1:9222:9223", false},
      {"", false},
      {":9222", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_loopback_inspector_server(c.server), c.kept) << c.server;
    const InspectorServerChoice choice = inspector_server_choice(c.server);
    EXPECT_EQ(choice.kept, c.kept) << c.server;
    EXPECT_NE(choice.line.find(std::string(" ") + c.server + (c.kept ? ", " : " was dropped")),
              std::string::npos)
        << choice.line;
    EXPECT_TRUE(choice.line.starts_with("inspector: ")) << choice.line;
  }
}

}  // namespace
}  // namespace desktop
