#include "brisol/inventory/output_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// The variables that choose the lock folder, set for one test and put back.
struct Places {
  fs::path top;
  std::map<std::string, std::optional<std::string>> saved;
  Places() {
    std::string pattern = (fs::temp_directory_path() / "vamu-locks-XXXXXX").string();
    top = ::mkdtemp(pattern.data());
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
      const char* old = std::getenv(name);
      saved[name] = old == nullptr ? std::nullopt : std::optional<std::string>(old);
    }
    fs::create_directory(top / "runtime");
    ::chmod((top / "runtime").c_str(), 0700);
    set("XDG_RUNTIME_DIR", top / "runtime");
  }
  ~Places() {
    for (const auto& [name, value] : saved) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    fs::remove_all(top, ignored);
  }
  static void set(const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); }
  // The folder a session without a runtime folder of its own falls back on
  // when the system keeps one for this user.
  static std::optional<std::string> system_runtime() {
    const std::string runtime = "/run/user/" + std::to_string(::geteuid());
    struct stat st {};
    if (::lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 022) == 0) {
      return runtime + "/vamu";
    }
    return std::nullopt;
  }
};

struct Output {
  plim::UniqueFd fd;
  struct stat st {};
  explicit Output(const fs::path& path) : fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_TRUE(fd);
    EXPECT_EQ(::fstat(fd.get(), &st), 0);
  }
  plim::Result<std::optional<brisol::OutputLock>> hold(const std::string& folder) const {
    return brisol::hold_output(folder, st.st_dev, st.st_ino);
  }
};

TEST(OutputLock, one_holder_of_a_file_at_a_time_whatever_its_name_then_the_next_once_it_lets_go) {
  Places places;
  auto folder = brisol::output_lock_folder();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, (places.top / "runtime" / "vamu").string());
  struct stat st {};
  ASSERT_EQ(::stat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  const Output output(places.top / "out.txt");
  ASSERT_EQ(::link((places.top / "out.txt").c_str(), (places.top / "hard-link").c_str()), 0);
  const Output same(places.top / "hard-link");
  const Output other(places.top / "other.txt");
  auto first = output.hold(*folder);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->has_value());
  // Refused even in this process, and by another name of the same file.
  for (const Output* again : {&output, &same}) {
    auto refused = again->hold(*folder);
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_FALSE(refused->has_value());
  }
  auto beside = other.hold(*folder);
  ASSERT_TRUE(beside);
  EXPECT_TRUE(beside->has_value()) << "another output is held apart";

  const std::string lock_file = brisol::output_lock_path(*folder, output.st.st_dev, output.st.st_ino);
  EXPECT_TRUE(fs::exists(lock_file));
  first->reset();
  EXPECT_FALSE(fs::exists(lock_file)) << "a holder that lets go leaves no lock file behind";
  auto next = same.hold(*folder);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->has_value());
}

TEST(OutputLock, a_holder_that_crashed_leaves_no_refusal_behind) {
  Places places;
  auto folder = brisol::output_lock_folder();
  ASSERT_TRUE(folder) << folder.error();
  const Output output(places.top / "out.txt");
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto held = output.hold(*folder);
    if (!held || !*held || ::write(ready[1], "h", 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  pollfd wait_ready{ready[0], POLLIN, 0};
  char byte = 0;
  const bool holding = ::poll(&wait_ready, 1, 60000) == 1 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  auto while_held = output.hold(*folder);
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ASSERT_TRUE(holding) << "the other process never held the lock";
  ASSERT_TRUE(while_held);
  EXPECT_FALSE(while_held->has_value()) << "another process's lock holds here";

  EXPECT_TRUE(fs::exists(brisol::output_lock_path(*folder, output.st.st_dev, output.st.st_ino)))
      << "a crash leaves its lock file";
  auto after = output.hold(*folder);
  ASSERT_TRUE(after) << after.error();
  EXPECT_TRUE(after->has_value()) << "but not its lock";
}

TEST(OutputLock, a_lock_folder_that_others_may_write_is_refused) {
  struct Case {
    std::string what;
    void (*make)(const fs::path& folder);
  };
  const Case cases[] = {
      {"writable by all",
       [](const fs::path& f) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0777);
       }},
      {"writable by its group",
       [](const fs::path& f) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0770);
       }},
      {"a link to a folder",
       [](const fs::path& f) {
         fs::create_directory(f.string() + "-real");
         ::chmod((f.string() + "-real").c_str(), 0700);
         fs::create_directory_symlink(f.string() + "-real", f);
       }},
      {"a file", [](const fs::path& f) { ::close(::creat(f.c_str(), 0600)); }},
  };
  for (const Case& c : cases) {
    Places places;
    const fs::path folder = places.top / "runtime" / "vamu";
    c.make(folder);
    auto found = brisol::output_lock_folder();
    ASSERT_FALSE(found) << c.what;
    EXPECT_EQ(found.error(), "inventory: " + folder.string() + ": not a folder of this user's alone")
        << c.what;
  }
}

// su, ssh and cron sessions name no runtime folder, or another user's: the
// locks go to a folder of the user's own that no one else can make first,
// and never to a guessable name in the shared temporary folder.
TEST(OutputLock, without_a_runtime_folder_of_its_own_the_locks_go_to_the_users_cache) {
  struct Case {
    std::string what;
    void (*arrange)(Places& places);
    fs::path cache;  // below the test's folder
  };
  const Case cases[] = {
      {"no XDG_RUNTIME_DIR, XDG_CACHE_HOME set",
       [](Places& p) {
         ::unsetenv("XDG_RUNTIME_DIR");
         Places::set("XDG_CACHE_HOME", p.top / "cache");
       },
       "cache"},
      {"no XDG_RUNTIME_DIR nor XDG_CACHE_HOME: ~/.cache, made",
       [](Places& p) {
         ::unsetenv("XDG_RUNTIME_DIR");
         ::unsetenv("XDG_CACHE_HOME");
         Places::set("HOME", p.top / "home");
       },
       "home/.cache"},
      {"a relative XDG_RUNTIME_DIR",
       [](Places& p) {
         ::setenv("XDG_RUNTIME_DIR", "runtime", 1);
         Places::set("XDG_CACHE_HOME", p.top / "cache");
       },
       "cache"},
      {"another user's runtime folder, kept by su",
       [](Places& p) {
         ASSERT_EQ(::chown((p.top / "runtime").c_str(), ::geteuid() + 1, ::getegid()), 0);
         Places::set("XDG_CACHE_HOME", p.top / "cache");
       },
       "cache"},
      {"a runtime folder others may write",
       [](Places& p) {
         ::chmod((p.top / "runtime").c_str(), 0777);
         Places::set("XDG_CACHE_HOME", p.top / "cache");
       },
       "cache"},
  };
  for (const Case& c : cases) {
    if (c.what.starts_with("another user's") && ::geteuid() != 0) {
      std::printf("not root: \"%s\" is left out\n", c.what.c_str());
      continue;
    }
    Places places;
    c.arrange(places);
    auto folder = brisol::output_lock_folder();
    ASSERT_TRUE(folder) << c.what << ": " << folder.error();
    const std::string expected = Places::system_runtime().value_or((places.top / c.cache / "vamu").string());
    EXPECT_EQ(*folder, expected) << c.what;
    struct stat st {};
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
    EXPECT_EQ(st.st_uid, ::geteuid()) << c.what;
    EXPECT_EQ(st.st_mode & 077, 0u) << c.what;
    // And the lock holds there as anywhere.
    const Output output(places.top / "out.txt");
    auto first = output.hold(*folder);
    ASSERT_TRUE(first && first->has_value()) << c.what;
    auto second = output.hold(*folder);
    ASSERT_TRUE(second) << c.what;
    EXPECT_FALSE(second->has_value()) << c.what;
  }
}

}  // namespace
