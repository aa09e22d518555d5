// The web engine's remote inspector in the real program: a window started
// with the engine's inspector variables in its environment listens on no
// port, and only the test mode keeps the one its WebDriver service names.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// A loopback port that no one listens on when asked.
int unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool connects(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The process and every process below it: the program, its web and network
// processes.
std::vector<pid_t> with_descendants(pid_t root) {
  const std::vector<Process> all = every_process();
  std::vector<pid_t> found{root};
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const Process& p : all) {
      if (p.parent == found[i]) found.push_back(p.pid);
    }
  }
  return found;
}

// Where these processes listen: each listening socket's local address and
// port as text ("127.0.0.1:9222", "0.0.0.0:9222", "[::]:9222"), as /proc
// shows their sockets (`ss -ltnp` reads the same tables).
std::set<std::string> listening_places(const std::vector<pid_t>& pids) {
  std::map<std::string, std::string> listening;  // socket inode -> place
  for (const bool six : {false, true}) {
    std::istringstream lines(read_file(six ? "/proc/net/tcp6" : "/proc/net/tcp"));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, user, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> user >> timeout >>
          inode;
      if (state != "0A") continue;  // LISTEN
      const std::string hex = local.substr(0, local.find(':'));
      const int port = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
      // The kernel writes the address as 32-bit words in the machine's order.
      unsigned char bytes[16] = {};
      for (std::size_t word = 0; word < hex.size() / 8; ++word) {
        const std::uint32_t value =
            static_cast<std::uint32_t>(std::stoul(hex.substr(word * 8, 8), nullptr, 16));
        std::memcpy(bytes + word * 4, &value, 4);
      }
      char text[INET6_ADDRSTRLEN] = {};
      ::inet_ntop(six ? AF_INET6 : AF_INET, bytes, text, sizeof text);
      listening[inode] =
          (six ? "[" + std::string(text) + "]" : std::string(text)) + ":" + std::to_string(port);
    }
  }
  std::set<std::string> places;
  for (const pid_t pid : pids) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      const std::string target = fs::read_symlink(entry.path(), error).string();
      if (error || !target.starts_with("socket:[")) continue;
      const auto found = listening.find(target.substr(8, target.size() - 9));
      if (found != listening.end()) places.insert(found->second);
    }
  }
  return places;
}

// The TCP ports these processes listen on, on any address.
std::set<int> listening_ports(const std::vector<pid_t>& pids) {
  std::set<int> ports;
  for (const std::string& place : listening_places(pids)) ports.insert(std::stoi(place.substr(place.rfind(':') + 1)));
  return ports;
}

std::string ports_text(const std::set<int>& ports) {
  std::string text;
  for (const int port : ports) text += (text.empty() ? "" : ", ") + std::to_string(port);
  return text.empty() ? "none" : text;
}

// The program's window, drawn: the engine has started by then, and so has
// any inspector server it was asked for.
bool window_shown(const Desktop& desktop) {
  return eventually([&] { return desktop.visible_windows("Vamu").size() == 1; }, 120s);
}

TEST(Inspector, a_window_started_with_the_engines_inspector_variables_listens_on_no_port) {
  Desktop desktop;
  NEED(desktop);
  struct Case {
    const char* told;
    bool http;
    bool server;
  };
  // The engine opens the web inspector when both are set, so each is also
  // tried alone.
  for (const Case& c : {Case{"both", true, true}, Case{"the web inspector's", true, false},
                        Case{"the remote inspector's", false, true}}) {
    const int http_port = unused_port();
    const int server_port = unused_port();
    std::map<std::string, std::string> environment;
    if (c.http) environment["WEBKIT_INSPECTOR_HTTP_SERVER"] = "127.0.0.1:" + std::to_string(http_port);
    if (c.server) environment["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(server_port);
    Child program = desktop.launch({}, environment);
    ASSERT_TRUE(window_shown(desktop)) << c.told << ": " << desktop.launch_logs();
    // A moment more for a web process to start and open what it would.
    ASSERT_TRUE(eventually([&] { return with_descendants(program.pid).size() >= 2; })) << c.told;
    std::this_thread::sleep_for(2s);
    const auto pids = with_descendants(program.pid);
    EXPECT_EQ(listening_ports(pids), std::set<int>{}) << c.told << ", over " << pids.size() << " processes";
    EXPECT_FALSE(connects(http_port)) << c.told;
    EXPECT_FALSE(connects(server_port)) << c.told;
    program.end();
    ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").empty(); })) << c.told;
  }
}

// The WebDriver service that starts the program in its test mode names its
// own port in WEBKIT_INSPECTOR_SERVER and drives the window through it: the
// program still listens there, and on nothing else. This is also what shows
// that the test above would see a port the engine opened.
TEST(Inspector, the_test_mode_keeps_the_remote_inspector_its_driver_names_and_nothing_more) {
  Desktop desktop;
  NEED(desktop);
  const int http_port = unused_port();
  const int server_port = unused_port();
  Child program =
      desktop.launch({}, {{"VAMU_AUTOMATION", "1"},
                          {"WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:" + std::to_string(http_port)},
                          {"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(server_port)}});
  std::set<int> ports;
  EXPECT_TRUE(eventually(
      [&] {
        ports = listening_ports(with_descendants(program.pid));
        return !ports.empty();
      },
      120s))
      << desktop.launch_logs();
  EXPECT_EQ(ports, std::set<int>{server_port}) << ports_text(ports);
  EXPECT_TRUE(connects(server_port));
  EXPECT_FALSE(connects(http_port));
  program.end();
}

// The test mode once listened wherever its environment said, every
// interface among it. Now it keeps a loopback address alone, drops any
// other, and its log says which.
TEST(Inspector, the_test_mode_listens_on_a_loopback_inspector_alone_and_logs_what_it_did) {
  Desktop desktop;
  NEED(desktop);
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";
  struct Case {
    const char* address;
    bool kept;
  };
  for (const Case& c : {Case{"0.0.0.0", false}, Case{"127.0.0.1", true}}) {
    const int port = unused_port();
    const std::string server = std::string(c.address) + ":" + std::to_string(port);
    SCOPED_TRACE(server);
    Child program = desktop.launch({}, {{"VAMU_AUTOMATION", "1"}, {"WEBKIT_INSPECTOR_SERVER", server}});
    ASSERT_TRUE(window_shown(desktop)) << desktop.launch_logs();
    std::set<std::string> places;
    if (c.kept) {
      EXPECT_TRUE(eventually(
          [&] {
            places = listening_places(with_descendants(program.pid));
            return !places.empty();
          },
          120s));
      EXPECT_EQ(places, std::set<std::string>{"127.0.0.1:" + std::to_string(port)});
    } else {
      // The engine would have listened by the time the window shows; a
      // moment more for its web process.
      ASSERT_TRUE(eventually([&] { return with_descendants(program.pid).size() >= 2; }));
      std::this_thread::sleep_for(2s);
      places = listening_places(with_descendants(program.pid));
      EXPECT_EQ(places, std::set<std::string>{});
      // Nothing of this machine's listens there, on any address.
      EXPECT_EQ(desktop.run("ss -Hltn 'sport = :" + std::to_string(port) + "' 2>/dev/null"), "");
    }
    const std::string before = desktop.exit_log();
    program.end();
    std::string log;
    ASSERT_TRUE(eventually([&] { return (log = desktop.exit_log()).size() > before.size(); }, 90s))
        << "no log was written at exit\n"
        << desktop.launch_logs();
    log = log.substr(before.size());
    const std::string said =
        c.kept ? "inspector: the test mode's inspector server is on at " + server + ", "
               : "inspector: the test mode's inspector server at " + server + " was dropped, ";
    EXPECT_NE(log.find("core---- "), std::string::npos) << log;
    EXPECT_NE(log.find(said), std::string::npos) << log;
    ASSERT_TRUE(eventually([&] { return desktop.visible_windows("Vamu").empty(); }));
  }
}

}  // namespace
}  // namespace e2e
