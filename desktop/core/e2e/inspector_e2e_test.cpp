// The web engine's remote inspector in the real program: a window started
// with the engine's inspector variables in its environment listens on no
// port, and only the test mode keeps the one its WebDriver service names.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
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

// The TCP ports these processes listen on, as /proc shows their sockets
// (`ss -ltnp` reads the same tables).
std::set<int> listening_ports(const std::vector<pid_t>& pids) {
  std::map<std::string, int> listening;  // socket inode -> port
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream lines(read_file(table));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, user, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> user >> timeout >>
          inode;
      if (state != "0A") continue;  // LISTEN
      listening[inode] = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    }
  }
  std::set<int> ports;
  for (const pid_t pid : pids) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      const std::string target = fs::read_symlink(entry.path(), error).string();
      if (error || !target.starts_with("socket:[")) continue;
      const auto found = listening.find(target.substr(8, target.size() - 9));
      if (found != listening.end()) ports.insert(found->second);
    }
  }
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

}  // namespace
}  // namespace e2e
