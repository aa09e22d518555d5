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
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// Asks `check` every 50 ms until it answers true or `limit` has passed;
// answers its last answer. The limit is generous: the tests share the
// machine with other builds and tests, at a load of twice its cores.
template <class Check>
bool eventually(Check check, std::chrono::milliseconds limit = 60s) {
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

// What a script or a command answered, told for a failure message: the
// driver's error and its message, the script's own failure, the command's
// failure, or the answer itself (cut short when long).
std::string described(const nlohmann::json& answer);

// Thrown by `as` for an answer of another kind than the test expects.
struct UnexpectedAnswer : std::runtime_error {
  UnexpectedAnswer(const std::string& expected, const nlohmann::json& answer)
      : std::runtime_error("expected " + expected + ", but " + described(answer)) {}
};

// The answer as the type the test expects of it (`as<std::string>(page.script(...))`);
// anything else throws an UnexpectedAnswer that names what was expected and
// what came, where the JSON library would say only "type must be string,
// but is object".
template <class T>
T as(const nlohmann::json& answer) {
  try {
    return answer.get<T>();
  } catch (const nlohmann::json::exception&) {
    if constexpr (std::is_same_v<T, std::string>) {
      throw UnexpectedAnswer("a text", answer);
    } else if constexpr (std::is_same_v<T, bool>) {
      throw UnexpectedAnswer("true or false", answer);
    } else if constexpr (std::is_arithmetic_v<T>) {
      throw UnexpectedAnswer("a number", answer);
    } else {
      throw UnexpectedAnswer("a list or a record of another shape", answer);
    }
  }
}

// Skips the test when a part of its harness could not start: NEED(page).
#define NEED(thing) \
  if (!(thing).ready()) GTEST_SKIP() << (thing).why_not();

// A child process the harness started.
struct Child {
  pid_t pid = -1;
  std::optional<int> exit_code;  // once it ended normally

  // Waits up to `limit` for the end; answers whether it ended (also when
  // another copy of this record has seen it end).
  bool wait(std::chrono::milliseconds limit);
  void end();  // SIGTERM to its group, SIGKILL 10 s later, and reaps
};

// A display, a window manager and folders of its own, in a new folder under
// the temporary folder: the home, the runtime folder and, on either side of
// the home, a fence of small pictures ("before-home" and "past-home", twenty
// folders of one picture each). The pager walks the whole disk in order, so
// the fences are what it meets first on leaving the test's folders: a page
// of up to ten buckets and its look-ahead both ways stay among the folders
// the test made, whatever else lies on the machine.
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

  // The program the harness starts: the built one, unless told another (an
  // installed copy).
  const std::string& program() const { return program_; }
  void use_program(const std::filesystem::path& program) { program_ = program.string(); }

  // Starts the program (standard error into a file of its own).
  Child launch(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& extra = {});
  std::string launch_logs() const;  // what the launched copies wrote
  // The log the program writes when it ends (its vamu-log files in the
  // home's vamu-temp folder, in name order), or "" before.
  std::string exit_log() const;

  // The visible top-level windows titled `title`.
  std::vector<std::string> visible_windows(const std::string& title) const;
  // Whether a window shows more than one colour on the screen: it has drawn
  // itself (a file box takes keys once it has).
  bool drawn(const std::string& window) const;
  // The screen's pixels in a rectangle, into a PNG file.
  void grab(const std::filesystem::path& file, int x, int y, int width, int height) const;
  // How many pixels of two pictures of one size differ by more than a few
  // per cent in any channel; -1 when they cannot be compared.
  long differing_pixels(const std::filesystem::path& a, const std::filesystem::path& b) const;
  // The focused window when it is a dialog (a file box) other than `main`,
  // else "". The boxes bear the program's name as its windows do, so the
  // window type tells them apart, not the title.
  std::string focused_box(const std::string& main = "") const;
  std::string run(const std::string& command) const;  // a shell command on this display, its output

 private:
  // One try at a display and its window manager; false with the reason.
  bool start_display(int attempt, std::string& reason);

  bool ready_ = false;
  std::string why_not_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  std::string display_;
  std::string program_ = VAMU_EXECUTABLE;
  Child xvfb_;
  Child window_manager_;
  std::vector<Child> launched_;
};

// The program in its test mode, launched by the test itself with a remote
// inspector for a WebDriver service to attach to. Where a Session's own
// program goes with its session, this one outlives the sessions: the engine
// ends a session when the page's web process ends, and a new Session on the
// same program drives the page that started again.
struct DrivenProgram {
  Desktop* desktop = nullptr;
  Child program;
  int inspector_port = 0;
};
DrivenProgram launch_driven(Desktop& desktop, const std::vector<std::string>& arguments = {},
                            const std::map<std::string, std::string>& extra = {});

// A WebDriver session on the program's own page.
class Session {
 public:
  // `extra` adds to the program's environment (GDK_SCALE, for one).
  Session(Desktop& desktop, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& extra = {});
  // A session on a program the test launched (launch_driven).
  explicit Session(const DrivenProgram& program);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ready() const { return !id_.empty(); }
  const std::string& why_not() const { return why_not_; }

  // Runs `script` in the page as an async function body (await is allowed)
  // and answers what it returns. When it does not return, the answer is the
  // driver's error ({"error", "message", ...}) or {"script_error": text}, each
  // with the script's opening as "script"; `as` and `described` tell them.
  nlohmann::json script(const std::string& body);

  // window.vamu.invoke(name, args): {"ok": true, "value": ...} with raw answers
  // as {"bytes": n, "fnv": hash}, or {"ok": false, "error": text}.
  nlohmann::json invoke(const std::string& name, const nlohmann::json& args = nlohmann::json::object());

  // Closes the window the way the session does; the program then ends.
  void close_window();

  // Closes the window the page's own way, as Escape on the light table does
  // (the View item shows the table first when another view is on screen):
  // the page hands its last log lines down and closes once the core has
  // them, however busy the machine is. Answers what went wrong, or "".
  std::string close_through_the_page();

  // The program's web processes (WebKitWebProcess below the session's
  // driver), by process id.
  std::vector<pid_t> web_processes() const;

 private:
  nlohmann::json request(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr);
  // Starts a driver with `driver_arguments` and a session with `capabilities`,
  // and waits for the page's bridge.
  void begin(const std::map<std::string, std::string>& env, const std::vector<std::string>& driver_arguments,
             const nlohmann::json& capabilities);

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
