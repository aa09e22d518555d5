#include "brisol/opener/associations.h"

#include <gtest/gtest.h>

#include "brisol/opener/desktop_fixture_test.h"
#include "brisol/opener/launch.h"

namespace brisol {
namespace {

TEST(Associations, the_default_program_of_the_extensions_type_opens_it) {
  const auto& desktop = testing::test_desktop();
  struct Case {
    std::string extension, name, executable;
  };
  const Case cases[] = {
      {".vamuview", "Vamu Test Viewer", desktop.viewer.string()},  // named in mimeapps.list
      {".VamuView", "Vamu Test Viewer", desktop.viewer.string()},  // extensions match in any case
      {".vamulist", "Vamu Test Lister", desktop.lister.string()},  // the one program that lists its type
      {".vamu-nothing-opens-this", "", ""},                        // no type: nothing, not the catch-all
      {"vamuview", "", ""},                                        // not an extension
      {".", "", ""},
      {"", "", ""},
      {"./x.vamuview", "", ""},
      {std::string(".vamuview\0.txt", 14), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    auto opens = registry_what_opens(c.extension);
    ASSERT_TRUE(opens) << opens.error();
    EXPECT_EQ(opens->name, c.name);
    EXPECT_EQ(opens->executable, c.executable);
    EXPECT_EQ(assoc_query(AssocKind::FriendlyAppName, c.extension).value_or("failed"), c.name);
    EXPECT_EQ(assoc_query(AssocKind::Executable, c.extension).value_or("failed"), c.executable);
  }
}

TEST(Associations, there_is_no_launch_service_here) {
  EXPECT_EQ(launch_opens_work(".jpg").error(), "launch: there is no launch service on this platform");
  EXPECT_EQ(launch_set_work(".jpg").error(), "launch: there is no launch service on this platform");
}

}  // namespace
}  // namespace brisol
