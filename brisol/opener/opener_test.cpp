#include "brisol/opener/opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "brisol/opener/desktop_fixture_test.h"

namespace fs = std::filesystem;

namespace brisol {
namespace {

// A desktop that records what it is asked and answers as told.
struct FakeDesktop : DesktopOpener {
  std::vector<std::string> asked;  // "show <uri>" or "launch <uri>"
  bool show_works = true;
  bool launch_works = true;
  plim::Result<void> show_item(const std::string& uri) override {
    asked.push_back("show " + uri);
    if (!show_works) return plim::failure("The name is not activatable (os error 95)");
    return {};
  }
  plim::Result<void> launch_default(const std::string& uri) override {
    asked.push_back("launch " + uri);
    if (!launch_works)
      return plim::failure("No application is registered as handling this file (os error 95)");
    return {};
  }
};

struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vamu-open-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string uri_of(const std::string& escaped_name) const {
    return "file://" + path.string() + "/" + escaped_name;
  }
};

TEST(ProcessOpen, a_file_goes_to_its_program_as_an_escaped_uri) {
  Scratch s;
  // Shell words in a name stay bytes of the name.
  const std::string name = "a b#$(touch pwned);'.txt";
  std::ofstream(s.path / name) << "text";
  FakeDesktop desktop;
  ASSERT_TRUE(process_open_work((s.path / name).string(), desktop));
  EXPECT_EQ(desktop.asked,
            (std::vector<std::string>{"launch " + s.uri_of("a%20b%23$(touch%20pwned)%3B'.txt")}));
  EXPECT_FALSE(fs::exists(s.path / "pwned"));
}

TEST(ProcessOpen, a_folder_is_shown_in_the_file_manager_else_opened_by_its_handler) {
  Scratch s;
  fs::create_directory(s.path / "Pictures");
  fs::create_directory_symlink(s.path / "Pictures", s.path / "link");
  const std::string folder = (s.path / "Pictures").string();

  FakeDesktop shows;
  ASSERT_TRUE(process_open_work(folder, shows));
  EXPECT_EQ(shows.asked, (std::vector<std::string>{"show " + s.uri_of("Pictures")}));

  FakeDesktop linked;  // a link is followed to its folder
  ASSERT_TRUE(process_open_work((s.path / "link").string(), linked));
  EXPECT_EQ(linked.asked, (std::vector<std::string>{"show " + s.uri_of("link")}));

  FakeDesktop no_file_manager;
  no_file_manager.show_works = false;
  ASSERT_TRUE(process_open_work(folder, no_file_manager));
  EXPECT_EQ(no_file_manager.asked,
            (std::vector<std::string>{"show " + s.uri_of("Pictures"), "launch " + s.uri_of("Pictures")}));

  FakeDesktop nothing_works;
  nothing_works.show_works = nothing_works.launch_works = false;
  auto failed = process_open_work(folder, nothing_works);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "could not open " + folder +
                                ": No application is registered as handling this file (os error 95)");
}

TEST(ProcessOpen, addresses_go_to_their_handler_as_they_come) {
  for (const std::string address : {"https://vamu.example/help", "HTTP://Example.org/a?b=c#d",
                                    "http://[::1]:8080/", "ms-settings:defaultapps?registeredAppUser=Vamu",
                                    "mailto:someone@vamu.example", "smb://server/share"}) {
    FakeDesktop desktop;
    ASSERT_TRUE(process_open_work(address, desktop)) << address;
    EXPECT_EQ(desktop.asked, (std::vector<std::string>{"launch " + address}));
  }
}

TEST(ProcessOpen, an_address_without_a_handler_fails_with_the_desktops_text) {
  FakeDesktop desktop;
  desktop.launch_works = false;
  auto failed = process_open_work("ms-settings:defaultapps", desktop);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "could not open ms-settings:defaultapps: "
            "No application is registered as handling this file (os error 95)");
}

TEST(ProcessOpen, a_missing_path_fails_with_the_systems_error) {
  Scratch s;
  std::ofstream(s.path / "file") << "x";
  const std::string nul("/etc/passwd\0.txt", 16);
  struct Case {
    std::string target, answer;
  };
  const Case cases[] = {
      {(s.path / "missing.txt").string(),
       "could not open " + (s.path / "missing.txt").string() + ": No such file or directory (os error 2)"},
      {"", "could not open : No such file or directory (os error 2)"},
      {"relative/missing", "could not open relative/missing: No such file or directory (os error 2)"},
      {(s.path / "file" / "below").string(),
       "could not open " + (s.path / "file" / "below").string() + ": Not a directory (os error 20)"},
      {nul, "could not open " + nul + ": Invalid argument (os error 22)"},
  };
  for (const Case& c : cases) {
    FakeDesktop desktop;
    auto failed = process_open_work(c.target, desktop);
    ASSERT_FALSE(failed) << c.target;
    EXPECT_EQ(failed.error(), c.answer);
    EXPECT_TRUE(desktop.asked.empty());
  }
}

TEST(ProcessOpen, the_session_desktop_opens_a_file_with_its_default_program) {
  const auto& desktop = testing::test_desktop();
  Scratch s;
  std::ofstream(s.path / "clip one.vamuview") << "not much";
  ASSERT_TRUE(process_open_work((s.path / "clip one.vamuview").string(), session_desktop()));
  EXPECT_EQ(testing::TestDesktop::recorded(desktop.viewer), (s.path / "clip one.vamuview").string());

  // Without a file manager on the bus, the folder's own handler shows it.
  ASSERT_TRUE(process_open_work(s.path.string(), session_desktop()));
  EXPECT_EQ(testing::TestDesktop::recorded(desktop.folders), s.path.string());
}

}  // namespace
}  // namespace brisol
