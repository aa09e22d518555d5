#include "desktop/core/e2e/harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace e2e {
namespace {

bool have(const char* tool) {
  const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Starts `argv` with exactly this environment; standard output and error
// go to `output` (or nowhere), standard input is empty.
Child spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
            const std::string& output = "/dev/null") {
  std::vector<std::string> env_text;
  for (const auto& [key, value] : environment) env_text.push_back(key + "=" + value);
  std::vector<char*> env;
  for (auto& text : env_text) env.push_back(text.data());
  env.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that ending it ends what it started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  Child child;
  if (::posix_spawnp(&child.pid, args[0], &actions, &attributes, args.data(), env.data()) != 0)
    child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return child;
}

int free_port() {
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

// How long the driver lets a script run before it answers "script timeout";
// the exchange itself waits longer, so that the driver's own answer comes.
constexpr int script_seconds = 150;

// One HTTP/1.1 exchange with the local driver; answers the body, or nothing.
std::optional<std::string> http(int port, const std::string& method, const std::string& path,
                                const std::string& body) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval timeout{script_seconds + 30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  const std::string request =
      method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
      "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string response;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    response.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  const auto end = response.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  const std::string head = response.substr(0, end);
  std::string content = response.substr(end + 4);
  if (head.find("chunked") != std::string::npos) {
    std::string joined;
    std::size_t at = 0;
    for (;;) {
      const auto line_end = content.find("\r\n", at);
      if (line_end == std::string::npos) break;
      std::size_t size = 0;
      try {
        size = std::stoul(content.substr(at, line_end - at), nullptr, 16);
      } catch (const std::exception&) {
        break;
      }
      if (size == 0) break;
      joined += content.substr(line_end + 2, size);
      at = line_end + 2 + size + 2;
    }
    content = joined;
  }
  return content;
}

// The fences around the home: the pager's walk, leaving the test's folders
// in either direction, meets these first and finds a picture in each.
constexpr int fence_folders = 20;

void make_fence(const fs::path& fence) {
  for (int i = 1; i <= fence_folders; ++i) {
    const fs::path folder = fence / ((i < 10 ? "0" : "") + std::to_string(i));
    fs::create_directories(folder);
    std::ofstream(folder / "edge.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
           "<rect width=\"16\" height=\"16\" fill=\"#808080\"/></svg>\n";
  }
}

// The opening of a script, for a failure message.
std::string opening(const std::string& body) {
  constexpr std::size_t most = 300;
  return body.size() <= most ? body : body.substr(0, most) + "…";
}

// WebDriver carries the program's arguments as JSON text, which holds no
// bytes that are not UTF-8 (a file name from an old archive, say): such
// arguments go into a script that starts the program with them, every byte
// written as printf's octal escape, and the session starts the script.
bool is_utf8_text(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

fs::path program_with_arguments(const fs::path& folder, const std::string& program,
                                const std::vector<std::string>& arguments) {
  const fs::path script = folder / "program-with-arguments.sh";
  std::ofstream out(script, std::ios::binary);
  out << "#!/bin/sh\nexec '" << program << "' \"$@\"";
  for (const std::string& argument : arguments) {
    out << " \"$(printf '";
    for (const char c : argument) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
      out << octal;
    }
    out << "')\"";
  }
  out << "\n";
  out.close();
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

}  // namespace

std::string described(const nlohmann::json& answer) {
  const auto text = [&](const char* key) {
    return answer.is_object() && answer.contains(key) && answer[key].is_string()
               ? answer[key].get<std::string>()
               : std::string();
  };
  const std::string script = text("script").empty() ? "" : " (the script: " + text("script") + ")";
  if (!text("script_error").empty()) return "the script failed: " + text("script_error") + script;
  if (!text("error").empty() && answer.contains("message")) {
    return "the driver answered " + text("error") + ": " + text("message") + script;
  }
  if (!text("error").empty() && answer.contains("ok")) return "the command failed: " + text("error");
  std::string dump = answer.dump();
  if (dump.size() > 2000) dump = dump.substr(0, 2000) + "…";
  return "the answer was " + dump;
}

bool Child::wait(std::chrono::milliseconds limit) {
  if (pid <= 0) return true;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) exit_code = WEXITSTATUS(status);
      pid = -1;
      return true;
    }
    // Reaped already, through another copy of this record.
    if (done < 0 && errno == ECHILD) {
      pid = -1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
}

void Child::end() {
  if (pid <= 0) return;
  ::kill(-pid, SIGTERM);
  // A program ending its own way writes its files first: time for that on a
  // busy machine.
  if (!wait(10s)) {
    ::kill(-pid, SIGKILL);
    wait(10s);
  }
}

std::uint32_t fnv1a(const std::string& bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

Desktop::Desktop() {
  for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
    if (!have(tool)) {
      why_not_ = std::string(tool) + " is not installed (tools/install-deps installs it)";
      return;
    }
  }
  std::string pattern = (fs::temp_directory_path() / "vamu-e2e-XXXXXX").string();
  root_ = ::mkdtemp(pattern.data());
  home_ = root_ / "home";
  for (const char* folder : {"home", "home/.local/share", "home/.config", "home/.cache", "runtime"}) {
    fs::create_directories(root_ / folder);
  }
  fs::permissions(root_ / "runtime", fs::perms::owner_all);
  // Byte order: "before-home" < "home" < "past-home" < "runtime".
  make_fence(root_ / "before-home");
  make_fence(root_ / "past-home");

  // Now and then, on a machine where displays come and go by the dozen, the
  // window manager finds no display behind the number a new server chose:
  // the display is then made again, up to three times, and the reason names
  // what each server and window manager said.
  for (int attempt = 1; attempt <= 3 && !ready_; ++attempt) {
    std::string reason;
    ready_ = start_display(attempt, reason);
    if (!ready_) why_not_ += (why_not_.empty() ? "" : "; then ") + reason;
  }
  if (ready_) why_not_.clear();
}

bool Desktop::start_display(int attempt, std::string& reason) {
  window_manager_.end();
  xvfb_.end();
  const std::string xvfb_log = (root_ / ("xvfb-" + std::to_string(attempt) + ".log")).string();
  const std::string openbox_log = (root_ / ("openbox-" + std::to_string(attempt) + ".log")).string();
  int display_pipe[2];
  if (::pipe(display_pipe) != 0) {
    reason = "no pipe for Xvfb's display number";
    return false;
  }
  std::map<std::string, std::string> base{
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"}};
  // Xvfb writes the display number it chose to the descriptor it is given.
  ::fcntl(display_pipe[0], F_SETFD, FD_CLOEXEC);
  xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(display_pipe[1]), "-screen", "0", "1920x1080x24",
                 "-nolisten", "tcp"},
                base, xvfb_log);
  ::close(display_pipe[1]);
  std::string number;
  std::array<char, 32> buffer{};
  while (number.find('\n') == std::string::npos) {
    fd_set read_set;
    FD_ZERO(&read_set);
    FD_SET(display_pipe[0], &read_set);
    timeval limit{60, 0};
    if (::select(display_pipe[0] + 1, &read_set, nullptr, nullptr, &limit) <= 0) break;
    const ssize_t n = ::read(display_pipe[0], buffer.data(), buffer.size());
    if (n <= 0) break;
    number.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(display_pipe[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    reason = "Xvfb did not start: " + read_file(xvfb_log);
    return false;
  }
  display_ = ":" + number;
  window_manager_ = spawn({"openbox", "--sm-disable"}, environment(), openbox_log);
  // The window manager is up once it owns the screen's selection; one that
  // has ended will never own it.
  bool ended = false;
  const bool up = eventually([&] {
    if (run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos)
      return true;
    ended = window_manager_.wait(0ms);
    return ended;
  });
  if (up && !ended) return true;
  reason = std::string(ended ? "openbox ended at once on display "
                             : "openbox did not take the screen within a minute on display ") +
           display_ + ": " + read_file(openbox_log) + " Xvfb said: " + read_file(xvfb_log);
  return false;
}

Desktop::~Desktop() {
  for (Child& child : launched_) child.end();
  window_manager_.end();
  xvfb_.end();
  if (!root_.empty() && std::getenv("VAMU_E2E_KEEP") == nullptr) fs::remove_all(root_);
}

std::map<std::string, std::string> Desktop::environment() const {
  return {
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
      {"DISPLAY", display_},
      {"HOME", home_.string()},
      {"XDG_DATA_HOME", (home_ / ".local/share").string()},
      {"XDG_CONFIG_HOME", (home_ / ".config").string()},
      {"XDG_CACHE_HOME", (home_ / ".cache").string()},
      {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
      {"LANG", "C.UTF-8"},
      // Software drawing: the test machine has no GPU.
      {"LIBGL_ALWAYS_SOFTWARE", "1"},
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
  };
}

Child Desktop::launch(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& extra) {
  auto env = environment();
  for (const auto& [key, value] : extra) env[key] = value;
  std::vector<std::string> argv{program_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::string log = (root_ / ("launch-" + std::to_string(launched_.size()) + ".log")).string();
  Child child = spawn(argv, env, log);
  launched_.push_back(child);
  return child;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string Desktop::exit_log() const {
  const fs::path folder = home_ / "vamu-temp";
  std::error_code error;
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().starts_with("vamu-log-")) logs.push_back(entry.path());
  }
  std::sort(logs.begin(), logs.end());
  std::string all;
  for (const auto& log : logs) all += read_file(log);
  return all;
}

std::string Desktop::launch_logs() const {
  std::string all;
  for (std::size_t i = 0; i < launched_.size(); ++i) {
    std::ifstream in(root_ / ("launch-" + std::to_string(i) + ".log"));
    std::stringstream text;
    text << in.rdbuf();
    all += text.str();
  }
  return all;
}

std::string Desktop::run(const std::string& command) const {
  const std::string full = "DISPLAY=" + display_ + " " + command;
  std::string out;
  std::FILE* pipe = ::popen(full.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

bool Desktop::drawn(const std::string& window) const {
  const std::string spread =
      trimmed(run("import -window " + window +
                  " png:- 2>/dev/null | convert - -format '%[fx:standard_deviation]' info:"));
  try {
    return !spread.empty() && std::stod(spread) > 0.01;
  } catch (const std::exception&) {
    return false;
  }
}

void Desktop::grab(const fs::path& file, int x, int y, int width, int height) const {
  run("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
      std::to_string(x) + "+" + std::to_string(y) + " +repage '" + file.string() + "' 2>&1");
}

long Desktop::differing_pixels(const fs::path& a, const fs::path& b) const {
  const std::string counted =
      trimmed(run("compare -metric AE -fuzz 4% '" + a.string() + "' '" + b.string() + "' null: 2>&1"));
  try {
    std::size_t used = 0;
    const long count = std::stol(counted, &used);
    return used == counted.size() ? count : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

std::string Desktop::focused_box(const std::string& main) const {
  const std::string active = trimmed(run("xdotool getactivewindow 2>/dev/null"));
  if (active.empty() || active == main) return {};
  const std::string type = run("xprop -id " + active + " _NET_WM_WINDOW_TYPE 2>/dev/null");
  return type.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos ? active : std::string();
}

std::vector<std::string> Desktop::visible_windows(const std::string& title) const {
  std::vector<std::string> ids;
  std::istringstream lines(run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

Session::Session(Desktop& desktop, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& extra)
    : desktop_(desktop) {
  if (!desktop.ready()) {
    why_not_ = desktop.why_not();
    return;
  }
  if (!have("WebKitWebDriver")) {
    why_not_ = "WebKitWebDriver is not installed (Debian webkit2gtk-driver; tools/install-deps installs it)";
    return;
  }
  auto env = desktop.environment();
  for (const auto& [key, value] : extra) env[key] = value;
  env["VAMU_AUTOMATION"] = "1";
  // Scripts may run long on a busy machine; the driver's own limit is 30 s.
  std::string binary = desktop.program();
  std::vector<std::string> args = arguments;
  if (!std::all_of(arguments.begin(), arguments.end(), is_utf8_text)) {
    binary = program_with_arguments(desktop.home().parent_path(), desktop.program(), arguments).string();
    args.clear();
  }
  const nlohmann::json capabilities = {{"capabilities",
                                        {{"alwaysMatch",
                                          {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}},
                                           {"timeouts", {{"script", script_seconds * 1000}}}}}}}};
  begin(env, {}, capabilities);
}

DrivenProgram launch_driven(Desktop& desktop, const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& extra) {
  DrivenProgram driven;
  driven.desktop = &desktop;
  if (!desktop.ready()) return driven;
  driven.inspector_port = free_port();
  auto env = extra;
  env["VAMU_AUTOMATION"] = "1";
  env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(driven.inspector_port);
  driven.program = desktop.launch(arguments, env);
  return driven;
}

Session::Session(const DrivenProgram& program) : desktop_(*program.desktop) {
  if (!desktop_.ready() || program.program.pid <= 0) {
    why_not_ = desktop_.ready() ? "the program was not launched" : desktop_.why_not();
    return;
  }
  if (!have("WebKitWebDriver")) {
    why_not_ = "WebKitWebDriver is not installed (Debian webkit2gtk-driver; tools/install-deps installs it)";
    return;
  }
  const nlohmann::json capabilities = {
      {"capabilities", {{"alwaysMatch", {{"timeouts", {{"script", script_seconds * 1000}}}}}}}};
  begin(desktop_.environment(), {"--target=127.0.0.1:" + std::to_string(program.inspector_port)},
        capabilities);
}

void Session::begin(const std::map<std::string, std::string>& env,
                    const std::vector<std::string>& driver_arguments, const nlohmann::json& capabilities) {
  // The port is free when asked for but may be taken before the driver binds
  // it (another test run on the machine), and a start starved of time may
  // miss the driver's wait for the program: each is tried again, twice.
  nlohmann::json created;
  for (int attempt = 0; attempt < 3 && id_.empty(); ++attempt) {
    driver_.end();
    port_ = free_port();
    std::vector<std::string> driver{"WebKitWebDriver", "--port=" + std::to_string(port_)};
    driver.insert(driver.end(), driver_arguments.begin(), driver_arguments.end());
    driver_ = spawn(driver, env, (desktop_.home().parent_path() / "driver.log").string());
    const bool listening = eventually([&] { return driver_.wait(0ms) || http(port_, "GET", "/status", ""); });
    if (!listening || driver_.pid <= 0) {
      created = {{"error", "no driver"},
                 {"message", "the driver did not listen on port " + std::to_string(port_)}};
      continue;
    }
    created = request("POST", "/session", capabilities);
    if (created.contains("sessionId") && created["sessionId"].is_string()) id_ = created["sessionId"];
  }
  if (id_.empty()) {
    why_not_ = "no WebDriver session: " + described(created);
    return;
  }
  // The bridge is there once the page has begun.
  if (eventually([&] { return script("return typeof window.vamu") == "object"; }, 120s)) return;
  why_not_ = "the page never got its bridge: " + described(script("return typeof window.vamu"));
  id_.clear();
}

Session::~Session() {
  if (!id_.empty()) request("DELETE", "/session/" + id_);
  driver_.end();
}

nlohmann::json Session::request(const std::string& method, const std::string& path,
                                const nlohmann::json& body) {
  const auto text = http(port_, method, path, body.is_null() ? std::string("{}") : body.dump());
  // Failures here take the shape of the driver's own errors.
  if (!text) {
    return {{"error", "no answer"},
            {"message",
             "the driver on port " + std::to_string(port_) + " did not answer " + method + " " + path}};
  }
  const auto reply = nlohmann::json::parse(*text, nullptr, false);
  if (reply.is_discarded() || !reply.contains("value"))
    return {{"error", "unreadable answer"}, {"message", *text}};
  return reply["value"];
}

nlohmann::json Session::script(const std::string& body) {
  const std::string wrapped =
      "const done = arguments[arguments.length - 1];"
      "(async () => {" +
      body + "})().then(done, (e) => done({script_error: String(e)}));";
  nlohmann::json answer = request("POST", "/session/" + id_ + "/execute/async",
                                  {{"script", wrapped}, {"args", nlohmann::json::array()}});
  const bool failed = answer.is_object() && (answer.contains("script_error") ||
                                             (answer.contains("error") && answer.contains("message")));
  if (failed) answer["script"] = opening(body);
  return answer;
}

nlohmann::json Session::invoke(const std::string& name, const nlohmann::json& args) {
  return script(
      "try { const v = await window.vamu.invoke(" + nlohmann::json(name).dump() + ", " + args.dump() +
      ");"
      "  if (v instanceof ArrayBuffer) { const b = new Uint8Array(v); let h = 2166136261;"
      "    for (let i = 0; i < b.length; i++) { h ^= b[i]; h = Math.imul(h, 16777619) >>> 0; }"
      "    return {ok: true, value: {bytes: b.length, fnv: h >>> 0}}; }"
      "  return {ok: true, value: v === undefined ? null : v};"
      "} catch (e) { return {ok: false, error: typeof e === 'string' ? e : 'not a text: ' + String(e)}; }");
}

void Session::close_window() { request("DELETE", "/session/" + id_ + "/window"); }

std::string Session::close_through_the_page() {
  const std::string shown =
      "return [...document.querySelectorAll('.myView')].filter((v) => getComputedStyle(v).display !== 'none')"
      ".map((v) => v.dataset.view)";
  const auto on_the_table = [&] { return script(shown) == nlohmann::json::array({"Table"}); };
  // The View item switches between the sheet and the table, so it is chosen
  // again only once the page has had time to hear it.
  const bool table = eventually([&] {
    if (on_the_table()) return true;
    script(
        "await window.vamu.shell('automation.emit', {event: 'menu', payload: 'menu-fullscreen'}); return 0");
    return eventually(on_the_table, 15s);
  });
  if (!table) return "the light table never showed; the views shown: " + described(script(shown));
  const auto pressed =
      script("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'})); return 0");
  return pressed == 0 ? "" : "Escape did not reach the page: " + described(pressed);
}

std::vector<pid_t> Session::web_processes() const { return web_processes_under(driver_.pid); }

std::vector<pid_t> web_processes_under(pid_t ancestor) {
  // Every process's parent, then the ancestor's descendants.
  std::map<pid_t, pid_t> parents;
  std::map<pid_t, std::string> programs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const std::string stat = read_file(entry.path() / "stat");
    // pid (comm) state ppid ...: the name may hold blanks and brackets.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (!(rest >> state >> parent)) continue;
    parents[pid] = parent;
    const std::string command = read_file(entry.path() / "cmdline");
    programs[pid] = fs::path(command.substr(0, command.find('\0'))).filename().string();
  }
  std::vector<pid_t> found;
  for (const auto& [pid, program] : programs) {
    if (program != "WebKitWebProcess") continue;
    for (pid_t up = parents[pid]; up > 1; up = parents.count(up) ? parents[up] : 0) {
      if (up == ancestor) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

std::vector<std::string> thread_names(pid_t pid) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string name = read_file(task.path() / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(name);
  }
  return names;
}

}  // namespace e2e
