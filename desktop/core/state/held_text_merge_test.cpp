#include "desktop/core/state/held_text_merge.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace desktop {
namespace {

// Texts in the page's normal form, shortened to a few sections.
const std::string started =
    "# vamu.toml \xE2\x80\x94 Vamu reads this file when it starts\n"
    "\n"
    "[sheet]\n"
    "buckets = 10 # factory 10\n"
    "\n"
    "[thumbnail]\n"
    "# how every thumbnail is sized\n"
    "fit  = \"SquareFit\" # factory \"SquareFit\"\n"
    "beam = \"Small\"     # factory \"Small\"\n"
    "\n"
    "[hud]\n"
    "# show the help panel\n"
    "help        = true  # factory true\n"
    "information = false # factory false\n"
    "\n"
    "[associations]\n"
    "yes = [] # factory []\n"
    "ask = [\".jpg\"] # factory []\n";

// `started` with one line put in place of another.
std::string with(std::string text, const std::string& line, const std::string& instead) {
  const auto at = text.find(line);
  if (at == std::string::npos) throw std::logic_error("no line " + line);
  return text.replace(at, line.size(), instead);
}

const std::string help_off = with(started, "help        = true  #", "help        = false #");
const std::string long_fit = with(with(started, "fit  = \"SquareFit\" #", "fit  = \"SquareFitting\" #"),
                                  "beam = \"Small\"     #", "beam = \"Small\"         #");

TEST(HeldTextMerge, a_window_writes_only_what_it_changed_into_the_file_as_it_stands) {
  struct Case {
    std::string what;
    std::string base, held;
    std::optional<std::string> disk;
    HeldTextStep step;
    std::string written;  // for the steps that write
  };
  const Case cases[] = {
      {"nothing changed, so nothing is written", started, started, help_off, HeldTextStep::nothing, ""},
      {"no file: the held text whole", started, help_off, std::nullopt, HeldTextStep::write, help_off},
      {"an empty file counts as none", started, help_off, "", HeldTextStep::write, help_off},
      {"the file as the window found it", started, help_off, started, HeldTextStep::write, help_off},
      {"another window's change in another section stays", started, help_off,
       with(started, "buckets = 10 #", "buckets = 30 #"), HeldTextStep::write,
       with(help_off, "buckets = 10 #", "buckets = 30 #")},
      {"another window's change in the same section stays, and the section is padded again", started,
       help_off, with(started, "information = false #", "information = true  #"), HeldTextStep::write,
       with(with(started, "help        = true  #", "help        = false #"), "information = false #",
            "information = true  #")},
      {"a longer value widens its section's column, a list is never padded", started,
       with(started, "beam = \"Small\"     #", "beam = \"Medium\"    #"),
       with(started, "fit  = \"SquareFit\" #", "fit  = \"SquareFitting\" #"), HeldTextStep::write,
       with(with(started, "fit  = \"SquareFit\" #", "fit  = \"SquareFitting\" #"), "beam = \"Small\"     #",
            "beam = \"Medium\"        #")},
      {"a shorter value narrows it", long_fit, started, long_fit, HeldTextStep::write, started},
      {"a hand edit of the same setting gives way to the window's change", started, help_off,
       with(started, "help        = true  #",
            "help        = true  # factory true, mine\n# a note of my own\n#"),
       HeldTextStep::write,
       with(started, "help        = true  #",
            "help        = false # factory true, mine\n# a note of my own\n#")},
      {"a hand-written section keeps its own layout", started, help_off,
       "[hud]\nhelp=true\ninformation = true # mine\n", HeldTextStep::write,
       "[hud]\nhelp=false\ninformation = true # mine\n"},
      {"a key the file lacks joins its section with its comment", started, help_off,
       "[hud]\ninformation = false # factory false\n\n[sheet]\nbuckets = 30 # factory 10\n",
       HeldTextStep::write,
       "[hud]\n"
       "information = false # factory false\n"
       "# show the help panel\n"
       "help        = false # factory true\n"
       "\n[sheet]\nbuckets = 30 # factory 10\n"},
      {"a section the file lacks comes at its end", started, help_off, "[sheet]\nbuckets = 30 # factory 10",
       HeldTextStep::write,
       "[sheet]\nbuckets = 30 # factory 10\n\n[hud]\n# show the help panel\nhelp = false # factory true\n"},
      {"a list value is put in whole", started,
       with(started, "ask = [\".jpg\"] #", "ask = [\".jpg\", \".png\"] #"),
       with(started, "yes = [] #", "yes = [\"#\"] #"), HeldTextStep::write,
       with(with(started, "yes = [] #", "yes = [\"#\"] #"), "ask = [\".jpg\"] #",
            "ask = [\".jpg\", \".png\"] #")},
      {"line feeds with carriage returns and a byte-order mark stay", started, help_off,
       "\xEF\xBB\xBF[hud]\r\nhelp = true\r\n", HeldTextStep::write, "\xEF\xBB\xBF[hud]\r\nhelp = false\r\n"},
      {"a multi-line list is not merged into", started, help_off, "[associations]\nyes = [\n  \".jpg\",\n]\n",
       HeldTextStep::keep_then_write, help_off},
      {"a key given twice is not merged into", started, help_off, "[hud]\nhelp = true\nhelp = false\n",
       HeldTextStep::keep_then_write, help_off},
      {"a section given twice is not merged into", started, help_off, "[hud]\n[sheet]\n[hud]\n",
       HeldTextStep::keep_then_write, help_off},
      {"a text that is not TOML is not merged into", started, help_off, "[hud\nhelp = true\n",
       HeldTextStep::keep_then_write, help_off},
      {"a dotted key is not merged into", started, help_off, "hud.help = true\n",
       HeldTextStep::keep_then_write, help_off},
      {"an inline table is not merged into", started, help_off, "hud = { help = true }\n",
       HeldTextStep::keep_then_write, help_off},
      {"a value that is no TOML value is not merged into", started, help_off, "[hud]\nhelp = yes please\n",
       HeldTextStep::keep_then_write, help_off},
      {"a base that is not of the simple shape: the held text whole, as without a base", "[hud\n", help_off,
       started, HeldTextStep::write, help_off},
  };
  for (const Case& c : cases) {
    const HeldTextPlan plan = held_text_plan(c.base, c.held, c.disk);
    EXPECT_EQ(plan.step, c.step) << c.what;
    if (c.step != HeldTextStep::nothing) {
      EXPECT_EQ(plan.text, c.written) << c.what;
    }
  }
}

TEST(HeldTextMerge, a_section_is_padded_in_utf16_units_as_the_page_pads_it) {
  // "é" is one unit in two bytes, "🎞" two units in four bytes.
  const std::string base =
      "[view]\ntable = \"Diamond\" # factory \"Diamond\"\nnote  = \"x\"       # factory \"x\"\n";
  const std::string held =
      "[view]\ntable = \"Diamond\" # factory \"Diamond\"\nnote  = \"\xC3\xA9\xF0\x9F\x8E\x9E\"     # factory "
      "\"x\"\n";
  const HeldTextPlan plan = held_text_plan(base, held, base);
  EXPECT_EQ(plan.step, HeldTextStep::write);
  EXPECT_EQ(plan.text, held);
  EXPECT_EQ(utf16_length("\xC3\xA9\xF0\x9F\x8E\x9E"), 3u);
  EXPECT_EQ(utf16_length("a\xFF"
                         "b"),
            3u)
      << "a byte outside UTF-8 is one unit";
  EXPECT_EQ(utf16_length("\xE2\x80"), 2u) << "a cut sequence is a unit a byte";
}

TEST(HeldTextMerge, a_value_holding_the_comment_mark_is_read_whole) {
  const std::string base = "[view]\ntable = \"a # factory b\" # factory \"Diamond\"\n";
  const std::string held = "[view]\ntable = \"Comic\"         # factory \"Diamond\"\n";
  const std::string disk = "[view]\ntable = \"a # factory b\" # factory \"Diamond\"\n";
  const HeldTextPlan plan = held_text_plan(base, held, disk);
  EXPECT_EQ(plan.step, HeldTextStep::write);
  EXPECT_EQ(plan.text, "[view]\ntable = \"Comic\" # factory \"Diamond\"\n");
}

}  // namespace
}  // namespace desktop
