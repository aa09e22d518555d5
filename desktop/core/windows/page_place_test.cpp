#include "desktop/core/windows/page_place.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

const auto place = nlohmann::json::parse(R"({"folder": "/p/a", "image": "/p/a/1.jpg", "page": {"folder": "/p/b", "index": 400}})");

TEST(PagePlace, a_window_keeps_the_last_place_its_page_handed_down_and_gives_it_back_unchanged) {
  PagePlace kept;
  EXPECT_EQ(kept_page_place(kept), "null");
  ASSERT_TRUE(keep_page_place(kept, {{"place", {{"folder", "/p/z"}}}}));
  ASSERT_TRUE(keep_page_place(kept, {{"place", place}}));
  EXPECT_EQ(nlohmann::json::parse(kept_page_place(kept)), place);
}

TEST(PagePlace, what_is_not_a_small_object_is_refused_and_the_kept_place_stays) {
  const std::string long_path(page_place_at_most, 'x');
  struct Case {
    const char* what;
    nlohmann::json args;
    const char* failure;
  };
  const Case cases[] = {
      {"no place", nlohmann::json::object(), "shell: page.keep_place takes a place, an object"},
      {"a text", {{"place", "/p/a"}}, "shell: page.keep_place takes a place, an object"},
      {"null", {{"place", nullptr}}, "shell: page.keep_place takes a place, an object"},
      {"a list", {{"place", nlohmann::json::array({1, 2})}}, "shell: page.keep_place takes a place, an object"},
      {"too large", {{"place", {{"folder", long_path}}}}, "shell: a page's place is at most 16384 bytes, not 16397"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    PagePlace kept;
    ASSERT_TRUE(keep_page_place(kept, {{"place", place}}));
    const auto refused = keep_page_place(kept, one.args);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), one.failure);
    EXPECT_EQ(nlohmann::json::parse(kept_page_place(kept)), place);
  }
}

}  // namespace
}  // namespace desktop
