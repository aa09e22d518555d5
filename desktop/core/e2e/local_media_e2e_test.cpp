// A local file never takes the program to the network. Sound files whose
// bytes are a playlist naming a web address (M3U, HLS, PLS, an edit list)
// and a session description that has the media library listen on UDP are
// opened from the command line and dropped on the audio view, then probed
// and framed, and five session descriptions are inventoried in the window's
// own process. A logging web server
// on 127.0.0.1 hears no request, the program's processes hold no socket of
// their own, no child program starts (a stand-in web-video helper would say
// so), and no probe waits out its deadline.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "desktop/core/e2e/drag.h"
#include "desktop/core/e2e/harness.h"
#include "desktop/core/e2e/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

// Answers every request 404 and keeps its first line.
class LoggingServer {
 public:
  LoggingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoggingServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  int port() const { return port_; }
  std::vector<std::string> requests() {
    std::lock_guard guard(lock_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 100) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string text;
      char buffer[4096];
      pollfd reading{client, POLLIN, 0};
      if (::poll(&reading, 1, 2000) > 0) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard guard(lock_);
        requests_.push_back(text.substr(0, text.find('\r')));
      }
      const char reply[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      [[maybe_unused]] const ssize_t sent = ::write(client, reply, sizeof reply - 1);
      ::close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> requests_;
};

std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The lines of `ss` that name one of the processes.
std::vector<std::string> sockets_of(const std::string& kind, const std::vector<pid_t>& pids) {
  std::vector<std::string> found;
  std::istringstream lines(command_output("ss -" + kind + "anpH 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    for (const pid_t pid : pids) {
      if (line.find("pid=" + std::to_string(pid) + ",") != std::string::npos) found.push_back(line);
    }
  }
  return found;
}

// The programs started below the window processes, but the web view's own.
std::set<std::string> children_of(const std::vector<pid_t>& pids) {
  std::set<std::string> found;
  const std::vector<Process> all = every_process();
  for (const Process& p : all) {
    if (p.name.starts_with("WebKit")) continue;
    for (pid_t up = p.parent; up > 1;) {
      if (std::find(pids.begin(), pids.end(), up) != pids.end()) {
        found.insert(p.name);
        break;
      }
      const auto parent = std::find_if(all.begin(), all.end(), [&](const Process& q) { return q.pid == up; });
      up = parent == all.end() ? 0 : parent->parent;
    }
  }
  return found;
}

// Looks at the program's sockets and children every 100 ms while the test
// runs: a socket a load binds may be gone again by the end.
class Watch {
 public:
  Watch(const Desktop& desktop, int server_port) : desktop_(desktop), server_port_(":" + std::to_string(server_port)) {
    // What the program holds before any file is opened: the automation's
    // own connections, which the test harness gave it.
    for (const std::string& line : sockets_of("t", programs_of(desktop_))) before_.insert(endpoints(line));
    thread_ = std::thread([this] {
      while (!stop_) {
        look();
        std::this_thread::sleep_for(100ms);
      }
    });
  }
  ~Watch() { end(); }
  void end() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::set<std::string> seen() {
    std::lock_guard guard(lock_);
    return seen_;
  }

 private:
  // The state and the local address: ss pads its columns to the widest
  // line of each listing, so the whole line differs from one look to the next.
  static std::string endpoints(const std::string& line) {
    std::istringstream fields(line);
    std::string state, received, sent, local;
    fields >> state >> received >> sent >> local;
    return state + " " + local;
  }
  void look() {
    const std::vector<pid_t> pids = programs_of(desktop_);
    std::set<std::string> now;
    for (const std::string& line : sockets_of("u", pids)) now.insert("udp " + line);
    for (const std::string& line : sockets_of("t", pids)) {
      const bool listening = line.starts_with("LISTEN");
      if (line.find(server_port_ + " ") != std::string::npos || (listening && !before_.count(endpoints(line))))
        now.insert("tcp " + line);
    }
    for (const std::string& child : children_of(pids)) now.insert("child " + child);
    std::lock_guard guard(lock_);
    seen_.insert(now.begin(), now.end());
  }

  const Desktop& desktop_;
  std::string server_port_;
  std::set<std::string> before_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::set<std::string> seen_;
};

void drop_on_window(Desktop& desktop, Session& page, const fs::path& file) {
  const nlohmann::json frame = page.invoke("window_frame")["value"];
  ASSERT_TRUE(frame.is_object()) << frame.dump();
  const int x = frame["x"].get<int>(), y = frame["y"].get<int>();
  const int width = frame["width"].get<int>(), height = frame["height"].get<int>();
  drag_and_drop(desktop, "files '" + file.string() + "'", x + width + 40, y + 40, x + width / 2, y + height / 2);
}

TEST(LocalMedia, files_that_name_other_sources_reach_no_network_listen_on_nothing_and_start_no_program) {
  Desktop desktop;
  NEED(desktop);
  LoggingServer server;
  ASSERT_GT(server.port(), 0);
  const std::string web = "http://127.0.0.1:" + std::to_string(server.port());

  const fs::path media = desktop.home() / "media";
  fs::create_directories(media);
  const std::vector<std::pair<std::string, std::string>> files{
      {"list.mp3", "#EXTM3U\n" + web + "/list.mp3\n"},
      {"stream.flac",
       "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + web + "/stream.ts\n#EXT-X-ENDLIST\n"},
      {"station.mp3", "[playlist]\nFile1=" + web + "/station.mp3\nNumberOfEntries=1\n"},
      {"edit.flac", "# mpv EDL v0\n" + web + "/edit.flac\n"},
      // Unicast to this machine: the listening it asks for stays here.
      {"session.mp4", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=audio 5004 RTP/AVP 0\n"},
  };
  for (const auto& [name, text] : files) std::ofstream(media / name) << text;
  std::ofstream(desktop.home() / "vamu.toml") << "[log]\nrecord = true\n";

  // Stand-ins for the web-video helpers the media library would start.
  const fs::path bin = desktop.home() / "bin";
  const fs::path started = desktop.home() / "helpers-started";
  fs::create_directories(bin);
  for (const char* helper : {"yt-dlp", "youtube-dl"}) {
    std::ofstream(bin / helper) << "#!/bin/sh\necho \"$0 $*\" >> '" << started.string() << "'\necho '{}'\n";
    fs::permissions(bin / helper, fs::perms::owner_all);
  }
  const char* path = std::getenv("PATH");
  Session page(desktop, {(media / files[0].first).string()},
               {{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}});
  NEED(page);
  ASSERT_TRUE(eventually([&] { return !programs_of(desktop).empty(); }));
  Watch watch(desktop, server.port());

  const auto failures = [&] {
    const auto text = page.script("return document.querySelector('.audioPanel .failures')?.textContent ?? ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  };
  // Each file fails in the panel with its name and the library's reason.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path file = media / files[i].first;
    if (i > 0) drop_on_window(desktop, page, file);
    EXPECT_TRUE(eventually([&] { return failures().find("loading a file " + file.string() + ": ") != std::string::npos; }))
        << files[i].first << ": " << failures();
  }

  // The ask section's probe and frame, and an inventory in this process.
  for (const auto& [name, text] : files) {
    const std::string file = (media / name).string();
    for (const auto& [command, args] :
         {std::pair<std::string, nlohmann::json>{"media_probe", {{"path", file}, {"seconds", 10}}},
          std::pair<std::string, nlohmann::json>{"media_frame", {{"path", file}, {"at", 1}, {"seconds", 10}}}}) {
      const auto answer = page.invoke(command, args);
      EXPECT_EQ(answer["ok"], false) << command << " " << name << ": " << answer.dump();
      EXPECT_FALSE(answer["error"].is_string() && answer["error"].get<std::string>().starts_with("no answer within"))
          << command << " " << name << ": " << answer.dump();
    }
  }
  // Five session descriptions each on a port of its own, which no load
  // above holds: each probe once bound UDP and waited out its deadline.
  const fs::path sessions = desktop.home() / "sessions";
  fs::create_directories(sessions);
  const char* names[] = {"a.mp3", "b.flac", "c.mp4", "d.mp3", "e.mp4"};
  for (int i = 0; i < 5; ++i) {
    std::ofstream(sessions / names[i]) << "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=audio "
                                       << 5010 + 2 * i << " RTP/AVP 0\n";
  }
  const fs::path output = desktop.home() / "inventory.txt";
  const auto began = std::chrono::steady_clock::now();
  const auto taken = page.invoke(
      "inventory_take", {{"folder", sessions.string()},
                         {"output", output.string()},
                         {"options",
                          {{"sha1", false},
                           {"sha256", false},
                           {"blake3", false},
                           {"indent", false},
                           {"video", {".mp3", ".flac", ".mp4"}},
                           {"sandbox", false}}}});
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_EQ(taken["ok"], true) << taken.dump();
  EXPECT_EQ(taken["value"]["files"], 5) << taken.dump();
  const std::string inventory = read_file(output);
  EXPECT_EQ(inventory.find("no answer within"), std::string::npos) << "a probe waited out its deadline:\n" << inventory;
  std::cout << "inventory of five session descriptions in process: " << took << " s\n";

  watch.end();
  EXPECT_EQ(server.requests(), std::vector<std::string>{});
  EXPECT_EQ(watch.seen(), std::set<std::string>{});
  EXPECT_EQ(read_file(started), "") << "a web-video helper started";
  EXPECT_TRUE(page.close_through_the_page().empty());
}

}  // namespace
}  // namespace e2e
