#include "desktop/page/files/page_files.h"

#include <regex>

#include <gtest/gtest.h>

namespace page {
namespace {

std::string text_of(std::string_view path) {
  const PageFile* file = find_page_file(path);
  if (file == nullptr) return {};
  auto bytes = decompressed(*file);
  return bytes ? *bytes : std::string{};
}

TEST(PageFiles, the_table_holds_the_page_its_script_style_sheet_and_both_font_families) {
  const auto files = page_files();
  EXPECT_EQ(files.size(), 23u);
  int scripts = 0;
  int sheets = 0;
  for (const PageFile& file : files) {
    EXPECT_TRUE(file.path.starts_with("/")) << file.path;
    if (std::regex_match(std::string(file.path), std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.js"))) ++scripts;
    if (std::regex_match(std::string(file.path), std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.css"))) ++sheets;
    auto bytes = decompressed(file);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size(), file.size) << file.path;
  }
  EXPECT_EQ(scripts, 1);
  EXPECT_EQ(sheets, 1);
  struct Font {
    const char* path;
    std::size_t size;
  };
  for (const Font font : {Font{"/fonts/inter/InterVariable.woff2", 352'240},
                          Font{"/fonts/inter/InterVariable-Italic.woff2", 387'976}}) {
    const PageFile* file = find_page_file(font.path);
    ASSERT_NE(file, nullptr) << font.path;
    EXPECT_EQ(file->size, font.size);
  }
  for (const char* style : {"Thin", "ThinItalic", "ExtraLight", "ExtraLightItalic", "Light", "LightItalic", "Regular",
                            "Italic", "Text", "TextItalic", "Medium", "MediumItalic", "SemiBold", "SemiBoldItalic",
                            "Bold", "BoldItalic"}) {
    const PageFile* file = find_page_file(std::string("/fonts/plex/IBMPlexMono-") + style + ".woff2");
    ASSERT_NE(file, nullptr) << style;
    EXPECT_GT(file->size, 49'000u);
    EXPECT_EQ(text_of(file->path).substr(0, 4), "wOF2") << style;
  }
  EXPECT_NE(text_of("/fonts/inter/LICENSE.txt").find("SIL OPEN FONT LICENSE"), std::string::npos);
  EXPECT_NE(text_of("/fonts/plex/LICENSE.txt").find("SIL OPEN FONT LICENSE"), std::string::npos);
}

TEST(PageFiles, the_page_loads_its_module_and_style_sheet_and_holds_no_inline_script) {
  const std::string html = text_of("/index.html");
  ASSERT_FALSE(html.empty());
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"app\"></div>"), std::string::npos);
  const std::regex script("<script([^>]*)>([^<]*)</script>");
  int count = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), script); it != std::sregex_iterator(); ++it) {
    ++count;
    const std::string attributes = (*it)[1];
    EXPECT_NE(attributes.find("type=\"module\""), std::string::npos);
    EXPECT_NE(attributes.find("crossorigin"), std::string::npos);
    EXPECT_EQ((*it)[2].str(), "") << "the policy allows no inline script";
    std::smatch source;
    ASSERT_TRUE(std::regex_search(attributes, source, std::regex("src=\"([^\"]+)\"")));
    EXPECT_NE(find_page_file(source[1].str()), nullptr) << source[1];
  }
  EXPECT_EQ(count, 1);
  std::smatch sheet;
  ASSERT_TRUE(std::regex_search(html, sheet, std::regex("<link rel=\"stylesheet\" crossorigin href=\"([^\"]+)\"")));
  EXPECT_NE(find_page_file(sheet[1].str()), nullptr);
}

TEST(PageFiles, content_types_follow_the_extension) {
  EXPECT_EQ(content_type("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type("/assets/index-abcdefgh.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type("/assets/index-abcdefgh.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type("/fonts/inter/InterVariable.woff2"), "font/woff2");
  EXPECT_EQ(content_type("/fonts/plex/LICENSE.txt"), "text/plain; charset=utf-8");
  EXPECT_EQ(content_type("/odd"), "application/octet-stream");
}

TEST(PageFiles, a_damaged_file_is_a_failure_not_a_crash) {
  const PageFile* index = find_page_file("/index.html");
  ASSERT_NE(index, nullptr);
  for (const PageFile damaged : {PageFile{index->path, index->stored.first(index->stored.size() / 2), index->size},
                                 PageFile{index->path, index->stored, index->size - 1},
                                 PageFile{index->path, index->stored, index->size + 7}}) {
    auto bytes = decompressed(damaged);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "page: the embedded file /index.html is damaged");
  }
  EXPECT_EQ(find_page_file("/missing.html"), nullptr);
  EXPECT_EQ(find_page_file("index.html"), nullptr);
}

}  // namespace
}  // namespace page
