#include "brisol/inventory/output_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A runtime folder of the test's own, named in the environment while it lives.
struct RuntimeFolder {
  fs::path path;
  std::string saved;
  bool had = false;
  RuntimeFolder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-runtime-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
      had = true;
      saved = old;
    }
    ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (had) {
      ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

TEST(OutputLock, one_holder_at_a_time_and_the_next_once_it_lets_go) {
  RuntimeFolder runtime;
  const std::string output = (runtime.path / "vamu-inventory.txt").string();
  auto first = brisol::hold_output(output);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->has_value());
  // A second holding, even in this process, is refused while the first stands.
  auto second = brisol::hold_output(output);
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(second->has_value());
  auto other = brisol::hold_output(output + ".other");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->has_value()) << "another output is held apart";

  first->reset();
  auto third = brisol::hold_output(output);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->has_value());
  EXPECT_FALSE(fs::exists(output)) << "the output itself is not touched";
  struct stat st {};
  ASSERT_EQ(::stat((runtime.path / "vamu").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(OutputLock, lock_files_are_named_for_the_output_and_fit_a_file_name) {
  const std::string long_path = "/" + std::string(3000, 'a') + "/out.txt";
  const std::string name = brisol::output_lock_path("/run/user/1/vamu", long_path);
  EXPECT_TRUE(name.starts_with("/run/user/1/vamu/inventory-")) << name;
  EXPECT_TRUE(name.ends_with(".lock")) << name;
  EXPECT_LT(name.size(), 100u);
  EXPECT_NE(brisol::output_lock_path("/f", "/x/out.txt"), brisol::output_lock_path("/f", "/x/out.txt2"));
  EXPECT_EQ(brisol::output_lock_path("/f", "/x/out.txt"), brisol::output_lock_path("/f", "/x/out.txt"));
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
    RuntimeFolder runtime;
    const fs::path folder = runtime.path / "vamu";
    c.make(folder);
    auto held = brisol::hold_output((runtime.path / "out.txt").string());
    ASSERT_FALSE(held) << c.what;
    EXPECT_EQ(held.error(), "inventory: " + folder.string() + ": not a folder of this user's alone")
        << c.what;
  }
}

TEST(OutputLock, without_a_runtime_folder_the_locks_go_to_a_folder_of_the_users_under_tmp) {
  RuntimeFolder runtime;
  ::unsetenv("XDG_RUNTIME_DIR");
  auto folder = brisol::output_lock_folder();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, "/tmp/vamu-" + std::to_string(::geteuid()));
  struct stat st {};
  ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
