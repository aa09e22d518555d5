// Where the executable finds what it loads at run time: beside itself in the
// build folder, in lib/vamu/ of the prefix it is installed to.
#include "desktop/core/start/shell_module.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-modules-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
};

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "";
}

struct LayoutCase {
  const char* name;
  std::vector<const char*> files;  // made below the folder
  const char* executable;
  const char* module;
  const char* web_extensions;
};

TEST(ModuleFolders, are_found_from_the_executable_in_either_layout) {
  const LayoutCase cases[] = {
      {"the build folder",
       {"build/vamu", "build/vamu-shell.so"},
       "build/vamu",
       "build/vamu-shell.so",
       "build/vamu-web-extensions"},
      {"a prefix",
       {"prefix/bin/vamu", "prefix/lib/vamu/vamu-shell.so"},
       "prefix/bin/vamu",
       "prefix/lib/vamu/vamu-shell.so",
       "prefix/lib/vamu/vamu-web-extensions"},
      // Nothing to load anywhere: the installed place is named, which the
      // failure to load then says.
      {"a lone copy", {"lone/vamu"}, "lone/vamu", "lib/vamu/vamu-shell.so", "lib/vamu/vamu-web-extensions"},
      // A folder of the module's name is no module.
      {"a folder in the way",
       {"odd/bin/vamu", "odd/bin/vamu-shell.so/x"},
       "odd/bin/vamu",
       "odd/lib/vamu/vamu-shell.so",
       "odd/lib/vamu/vamu-web-extensions"},
  };
  for (const LayoutCase& c : cases) {
    Folder folder;
    for (const char* file : c.files) touch(folder.path / file);
    const desktop::ModuleFolders found = desktop::module_folders_for(folder.path / c.executable);
    EXPECT_EQ(found.module, folder.path / c.module) << c.name;
    EXPECT_EQ(found.web_extensions, folder.path / c.web_extensions) << c.name;
  }
}

// A copy of the executable with nothing of its own to load ends as a start
// that cannot build its shell, naming the module it looked for.
TEST(ModuleFolders, a_copy_without_its_module_ends_with_101_and_names_where_it_looked) {
  Folder folder;
  fs::create_directories(folder.path / "bin");
  fs::copy_file(VAMU_EXECUTABLE, folder.path / "bin/vamu");
  const std::string command =
      "env -i HOME=" + folder.path.string() + " " + (folder.path / "bin/vamu").string() + " </dev/null 2>&1";
  std::string output;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 101) << output;
  EXPECT_NE(output.find("the window module " + (folder.path / "lib/vamu/vamu-shell.so").string() +
                        " could not be loaded"),
            std::string::npos)
      << output;
}

}  // namespace
