#include "desktop/core/shell/window/operation_arguments.h"

#include <gtest/gtest.h>

namespace desktop::shell {
namespace {

using nlohmann::json;

TEST(OperationArguments, are_an_object_or_nothing_and_anything_else_is_refused) {
  EXPECT_EQ(*operation_arguments("window.show", ""), json::object());
  EXPECT_EQ(*operation_arguments("window.show", "{}"), json::object());
  EXPECT_EQ(*operation_arguments("window.set_title", R"({"title":"a"})"), (json{{"title", "a"}}));
  for (const char* bad : {"[]", "null", "3", "\"title\"", "{", "{\"title\":}"}) {
    EXPECT_EQ(operation_arguments("window.set_title", bad).error(),
              "shell: the arguments of window.set_title are not an object")
        << bad;
  }
}

TEST(OperationArguments, a_title_is_a_text_and_nothing_else) {
  EXPECT_EQ(*title_argument(json{{"title", "Bilder – ünï"}}), "Bilder – ünï");
  EXPECT_EQ(*title_argument(json{{"title", ""}}), "");
  // A file name's byte that is not UTF-8 comes as its escape; GTK takes UTF-8 alone.
  EXPECT_EQ(*title_argument(*operation_arguments("window.set_title", R"({"title":"caf\udce9.png"})")),
            "caf\xEF\xBF\xBD.png");
  for (const json& bad : {json::object(), json{{"title", nullptr}}, json{{"title", 5}},
                          json{{"title", {"a"}}}, json{{"Title", "a"}}}) {
    EXPECT_EQ(title_argument(bad).error(), "shell: window.set_title takes a title, a text") << bad;
  }
}

TEST(OperationArguments, decorations_are_true_or_false_and_not_truthy) {
  EXPECT_EQ(*decorations_argument(json{{"decorations", true}}), true);
  EXPECT_EQ(*decorations_argument(json{{"decorations", false}}), false);
  for (const json& bad : {json::object(), json{{"decorations", 1}}, json{{"decorations", "false"}},
                          json{{"decorations", nullptr}}}) {
    EXPECT_EQ(decorations_argument(bad).error(),
              "shell: window.set_decorations takes decorations, true or false")
        << bad;
  }
}

TEST(Theme, is_light_dark_or_the_systems_and_nothing_else) {
  EXPECT_EQ(*theme_argument(json{{"theme", "light"}}), Theme::Light);
  EXPECT_EQ(*theme_argument(json{{"theme", "dark"}}), Theme::Dark);
  EXPECT_EQ(*theme_argument(json{{"theme", nullptr}}), Theme::System);
  EXPECT_EQ(*theme_argument(json::object()), Theme::System);  // the page's undefined
  EXPECT_EQ(theme_argument(json{{"theme", "blue"}}).error(), "shell: no theme named blue");
  EXPECT_EQ(theme_argument(json{{"theme", "Dark"}}).error(), "shell: no theme named Dark");
  EXPECT_EQ(theme_argument(json{{"theme", "system"}}).error(), "shell: no theme named system");
  EXPECT_EQ(theme_argument(json{{"theme", true}}).error(),
            R"(shell: window.set_theme takes a theme, "light", "dark" or null)");
}

TEST(KnownFolders, are_the_five_names_exactly) {
  EXPECT_EQ(*known_folder_argument(json{{"name", "Desktop"}}), KnownFolder::Desktop);
  EXPECT_EQ(*known_folder_argument(json{{"name", "Documents"}}), KnownFolder::Documents);
  EXPECT_EQ(*known_folder_argument(json{{"name", "Downloads"}}), KnownFolder::Downloads);
  EXPECT_EQ(*known_folder_argument(json{{"name", "Pictures"}}), KnownFolder::Pictures);
  EXPECT_EQ(*known_folder_argument(json{{"name", "Home"}}), KnownFolder::Home);
  EXPECT_EQ(known_folder_argument(json{{"name", "Music"}}).error(), "shell: no known folder named Music");
  EXPECT_EQ(known_folder_argument(json{{"name", "pictures"}}).error(),
            "shell: no known folder named pictures");
  EXPECT_EQ(known_folder_argument(json{{"name", "../etc"}}).error(), "shell: no known folder named ../etc");
  EXPECT_EQ(known_folder_argument(json::object()).error(), "shell: path.known_folder takes a name, a text");
  EXPECT_EQ(known_folder_argument(json{{"name", 3}}).error(),
            "shell: path.known_folder takes a name, a text");
}

TEST(KnownFolders, are_made_only_when_asked_in_so_many_words) {
  EXPECT_EQ(*when_missing_argument(json{{"name", "Documents"}}), WhenMissing::Leave);
  EXPECT_EQ(*when_missing_argument(json{{"make", nullptr}}), WhenMissing::Leave);
  EXPECT_EQ(*when_missing_argument(json{{"make", false}}), WhenMissing::Leave);
  EXPECT_EQ(*when_missing_argument(json{{"make", true}}), WhenMissing::Make);
  for (const json& bad : {json{{"make", 1}}, json{{"make", "true"}}, json{{"make", json::object()}}}) {
    EXPECT_EQ(when_missing_argument(bad).error(), "shell: path.known_folder takes make, true or false")
        << bad;
  }
}

TEST(KnownFolders, take_the_users_setting_else_the_name_in_the_home_folder) {
  struct Case {
    KnownFolder folder;
    std::optional<std::string> setting;
    std::string home;
    std::string path;
  };
  const Case cases[] = {
      {KnownFolder::Pictures, "/home/a/Bilder", "/home/a", "/home/a/Bilder"},
      {KnownFolder::Pictures, std::nullopt, "/home/a", "/home/a/Pictures"},
      {KnownFolder::Pictures, "", "/home/a", "/home/a/Pictures"},
      {KnownFolder::Downloads, std::nullopt, "/home/a", "/home/a/Downloads"},
      {KnownFolder::Documents, std::nullopt, "/home/a/", "/home/a/Documents"},
      {KnownFolder::Desktop, std::nullopt, "/", "/Desktop"},
      {KnownFolder::Desktop, std::nullopt, "", ""},  // no home to go by: the shell cannot say
      {KnownFolder::Home, "/elsewhere", "/home/a", "/home/a"},
      {KnownFolder::Home, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(known_folder_path(c.folder, c.setting, c.home), c.path)
        << c.home << " " << c.setting.value_or("-");
  }
}

}  // namespace
}  // namespace desktop::shell
