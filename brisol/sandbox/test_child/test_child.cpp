// A child for the tests of sandbox_start: its one argument says what it does.
//   "descriptors"  writes the numbers of its open descriptors, one a line
//   "environment"  writes its environment, one entry a line
//   "name"         writes the program name it was started with
//   "echo"         copies its standard input to its standard output
//   "exit N"       ends with exit code N, after a line on standard error
//   "segfault"     ends by a fault
//   "wait"         waits until its standard input ends, then exits 0
// Started as the sandboxed worker ("--inventory-sandbox"), it reads one
// request line and does what the line says:
//   "request"      writes the request line to its output and exits 0
//   "progress"     writes three lines "P1" "P2" "P3" and exits 0
//   "junk N CODE"  writes N numbered lines, then exits with CODE
//   "flood N"      writes N bytes of "x" and no line feed, then one line
//                  "after" and exits 1; with N 0 it writes a progress line
//                  "P flooding" first and floods until killed
//   "deaf"         writes a progress line "P deaf", closes its standard
//                  error and waits for the end of its input (its parent
//                  holds that until it has ended)
//   "crash"        ends by a fault
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

void say(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(2, text.data() + done, text.size() - done);
    if (n <= 0) std::_Exit(110);
    done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void crash() {
  const rlimit no_core{0, 0};  // no core file in the test's folder
  ::setrlimit(RLIMIT_CORE, &no_core);
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  std::_Exit(103);
}

int worker() {
  std::string line;
  char c = 0;
  while (::read(0, &c, 1) == 1) {
    line += c;
    if (c == '\n') break;
  }
  const std::string request = line.substr(0, line.find('\n'));
  if (request == "request") {
    return ::write(1, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 102;
  }
  if (request == "progress") {
    say("P1\nP2\nP3\n");
    return 0;
  }
  if (request.rfind("junk ", 0) == 0) {
    int count = 0;
    int code = 0;
    std::sscanf(request.c_str(), "junk %d %d", &count, &code);
    for (int i = 1; i <= count; ++i) say("junk " + std::to_string(i) + "\n");
    return code;
  }
  if (request.rfind("flood ", 0) == 0) {
    const long long total = std::atoll(request.c_str() + 6);
    if (total == 0) say("P flooding\n");
    const std::string block(65536, 'x');
    for (long long written = 0; total == 0 || written < total; written += static_cast<long long>(block.size())) {
      say(total == 0 ? block : block.substr(0, static_cast<std::size_t>(std::min<long long>(65536, total - written))));
    }
    say("\nafter\n");
    return 1;
  }
  if (request == "deaf") {
    say("P deaf\n");
    ::close(2);
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
  }
  if (request == "crash") crash();
  return 105;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 100;
  const std::string what = argv[1];
  if (what == "--inventory-sandbox") return worker();
  if (what == "descriptors") {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return 101;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
      std::printf("%s\n", entry->d_name);
    }
    ::closedir(dir);
    return 0;
  }
  if (what == "environment") {
    for (char** entry = environ; *entry != nullptr; ++entry) std::printf("%s\n", *entry);
    return 0;
  }
  if (what == "name") {
    std::printf("%s\n", argv[0]);
    return 0;
  }
  if (what == "echo" || what == "wait") {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(0, buffer, sizeof buffer)) > 0) {
      if (what == "echo" && ::write(1, buffer, static_cast<size_t>(n)) != n) return 102;
    }
    return 0;
  }
  if (what.rfind("exit ", 0) == 0) {
    std::fprintf(stderr, "leaving with %s\n", what.c_str() + 5);
    return std::atoi(what.c_str() + 5);
  }
  if (what == "segfault") crash();
  return 104;
}
