#include "tarvo/listing/extension_key.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(ExtensionKey, is_the_lower_cased_text_after_the_last_dot) {
  struct Case {
    std::string name, key;
  };
  const Case cases[] = {
      {"IMG_1.JPG", ".jpg"},
      {"photo.jpeg", ".jpeg"},
      {"archive.tar.gz", ".gz"},
      {"README", ""},
      {".hidden", ""},  // the only dot leads the name
      {".hidden.jpg", ".jpg"},
      {"..x", ".x"},  // the last dot is not the first character
      {"x.", "."},
      {".", ""},
      {"a.b\\c", ".b\\c"},  // a backslash is part of the name
      {"v.MiXeD", ".mixed"},
      {"t.\xC3\x84\xC3\x96", ".\xC3\xA4\xC3\xB6"},  // ÄÖ -> äö
      {"g.\xCE\x91\xCE\xA3", ".\xCE\xB1\xCF\x82"},  // ΑΣ -> ας, the final sigma
      {"g.\xCE\xA3\xCE\x91", ".\xCF\x83\xCE\xB1"},  // ΣΑ -> σα
      {"g.\xCE\xA3", ".\xCF\x83"},                  // a lone Σ is not final
      {"i.\xC4\xB0", ".i\xCC\x87"},                 // İ -> i + combining dot, no Turkish rule
      {"k.\xE2\x84\xAA", ".k"},                     // KELVIN SIGN -> k
      {"b.j\xFFg", ".j\xEF\xBF\xBDg"},              // a byte that is not UTF-8
      {"b.J\xFF", ".j\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(extension_key(c.name), c.key) << c.name;
}

TEST(ExtensionKey, a_file_counts_when_the_set_holds_its_key_exactly) {
  const ExtensionSet jpg = extension_set({".jpg", ".jpg", ".PNG"});
  EXPECT_EQ(jpg.size(), 2u) << "duplicates collapse";
  struct Case {
    const ExtensionSet* set;
    std::string name;
    bool counts;
  };
  const ExtensionSet none = extension_set({});
  const ExtensionSet bare = extension_set({""});
  const ExtensionSet dot = extension_set({"."});
  const Case cases[] = {
      {&jpg, "IMG_1.JPG", true}, {&jpg, "a.jpg", true},   {&jpg, "photo.jpeg", false},
      {&jpg, "x.png", false},  // the set is not folded: ".PNG" never matches a key
      {&jpg, "README", false},   {&bare, "README", true}, {&bare, ".profile", true},
      {&bare, "a.b", false},     {&dot, "x.", true},      {&none, "a.jpg", false},
      {&none, "README", false},  // an empty set counts nothing, not even keyless names
  };
  for (const Case& c : cases) EXPECT_EQ(extension_counts(*c.set, c.name), c.counts) << c.name;
}

}  // namespace
}  // namespace tarvo
