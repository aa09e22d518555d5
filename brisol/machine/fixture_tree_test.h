/*
 * Makes a uniquely named folder, fills it with files and symbolic links at paths relative to it,
 * and removes it all when the object goes, so it must outlive the reads.
 */
#pragma once
// A small /proc and /sys tree in a temporary folder, for the readers' tests.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace brisol::testing {

class FixtureTree {
 public:
  FixtureTree() {
    // mkdtemp writes the final name over the X's, so the pattern must be a writable string.
    std::string pattern = std::filesystem::temp_directory_path() / "vamu-machine-XXXXXX";
    root_ = ::mkdtemp(pattern.data());
  }
  ~FixtureTree() { std::filesystem::remove_all(root_); }
  // A copy's destructor would remove the folder under the other object.
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  const std::string& root() const { return root_; }

  void write(const std::string& path, const std::string& text) const {
    const std::filesystem::path file = root_ + "/" + path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  void link(const std::string& path, const std::string& target) const {
    const std::filesystem::path file = root_ + "/" + path;
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::create_symlink(target, file);
  }

 private:
  std::string root_;
};

}  // namespace brisol::testing
