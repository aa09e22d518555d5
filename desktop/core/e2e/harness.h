#pragma once
// The end-to-end harness: the real program on a display of its own.
//
// Each test gets an X server (Xvfb) with a small window manager (openbox),
// its own HOME and XDG folders, and, when it drives the page, a WebDriver
// service (WebKitWebDriver) that starts the program with automation allowed.
// Everything a harness object starts, it ends by its process id.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

using namespace std::chrono_literals;

// Asks `check` every 50 ms until it answers true or `limit` has passed;
// answers its last answer.
template <class Check>
bool eventually(Check check, std::chrono::milliseconds limit = 30s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (check()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return check();
}

// The whole of a file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// `text` without the newlines and spaces it ends with (a command's output).
std::string trimmed(std::string text);

// Skips the test when a part of its harness could not start: NEED(page).
#define NEED(thing) \
  if (!(thing).ready()) GTEST_SKIP() << (thing).why_not();

// A child process the harness started.
struct Child {
  pid_t pid = -1;
  std::optional<int> exit_code;  // once it ended normally

  // Waits up to `limit` for the end; answers whether it ended.
  bool wait(std::chrono::milliseconds limit);
  void end();  // SIGTERM, then SIGKILL, and reaps
};

// A display, a window manager and folders of its own.
class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool ready() const { return ready_; }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& home() const { return home_; }
  std::map<std::string, std::string> environment() const;

  // Starts the program (standard error into a file of its own).
  Child launch(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra = {});
  std::string launch_logs() const;  // what the launched copies wrote
  // The log the program writes when it ends (its vamu-log files in the
  // home's vamu-temp folder, in name order), or "" before.
  std::string exit_log() const;

  // The visible top-level windows titled `title`.
  std::vector<std::string> visible_windows(const std::string& title) const;
  std::string run(const std::string& command) const;  // a shell command on this display, its output

 private:
  bool ready_ = false;
  std::string why_not_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  std::string display_;
  Child xvfb_;
  Child window_manager_;
  std::vector<Child> launched_;
};

// A WebDriver session on the program's own page.
class Session {
 public:
  // `extra` adds to the program's environment (GDK_SCALE, for one).
  Session(Desktop& desktop, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& extra = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ready() const { return !id_.empty(); }
  const std::string& why_not() const { return why_not_; }

  // Runs `script` in the page as an async function body (await is allowed)
  // and answers what it returns.
  nlohmann::json script(const std::string& body);

  // window.vamu.invoke(name, args): {"ok": true, "value": ...} with raw answers
  // as {"bytes": n, "fnv": hash}, or {"ok": false, "error": text}.
  nlohmann::json invoke(const std::string& name, const nlohmann::json& args = nlohmann::json::object());

  // Closes the window the way the session does; the program then ends.
  void close_window();

  // The program's web processes (WebKitWebProcess below the session's
  // driver), by process id.
  std::vector<pid_t> web_processes() const;

 private:
  nlohmann::json request(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr);

  Desktop& desktop_;
  Child driver_;
  int port_ = 0;
  std::string id_;
  std::string why_not_;
};

// The WebKitWebProcess processes below `ancestor`, by process id.
std::vector<pid_t> web_processes_under(pid_t ancestor);

// The names of a process's threads, as /proc gives them (at most 15 bytes).
std::vector<std::string> thread_names(pid_t pid);

// FNV-1a over the bytes, as the page computes it.
std::uint32_t fnv1a(const std::string& bytes);

}  // namespace e2e
