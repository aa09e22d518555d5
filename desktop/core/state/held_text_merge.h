#pragma once
// What a window writes over its settings file at exit, when its page told
// the text it started from as well as the text it holds.
//
// Every window is a process of its own that holds its own copy of the
// settings text, so a window that wrote its whole text would undo every
// other window's changes and every hand edit made while it was open. So a
// window writes only what it changed: the keys whose value differs between
// the text its page started from (`base`) and the text it holds, each put
// into the file as it stands on disk now. Nothing changed: nothing written.
//
// Texts are read as lines of the simple TOML the page writes: blank lines,
// comments, `[section]` lines and `key = value # comment` lines on one line
// each. A text on disk that is not of that shape (a multi-line value, a
// dotted or quoted key, an inline table, a key or section given twice) is not
// merged into: its bytes are to be kept in a copy before the held text is
// written whole, as the page keeps a damaged file's.
//
// Pure text work: no files, no locks; safe on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace desktop {

enum class HeldTextStep {
  nothing,          // the window changed nothing
  write,            // write `text` over the file
  keep_then_write,  // keep the file's bytes in a copy, then write `text`
};

struct HeldTextPlan {
  HeldTextStep step = HeldTextStep::nothing;
  std::string text;
};

// `disk`: the file's bytes now, or nothing when there is no file (an empty
// file counts as none). When `base` or `held` cannot be read as lines, the
// held text is written whole, as a hold without a base is.
HeldTextPlan held_text_plan(std::string_view base, std::string_view held,
                            const std::optional<std::string>& disk);

// The length of UTF-8 text in UTF-16 code units, as the page measures it to
// pad; a byte that is not part of a UTF-8 sequence counts as one unit, as
// the page's decoder makes it U+FFFD.
std::size_t utf16_length(std::string_view text);

}  // namespace desktop
