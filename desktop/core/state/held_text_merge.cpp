#include "desktop/core/state/held_text_merge.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace desktop {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view factory_tail = "# factory ";
constexpr std::size_t none = std::string_view::npos;

enum class LineKind { other, section, key };  // other: a blank line or a comment

struct Line {
  LineKind kind = LineKind::other;
  std::string text;    // without its line ending
  std::string ending;  // "\n", "\r\n", or "" for a last line without one
  std::string name;    // a section line's section, a key line's key
  std::size_t value_at = 0;
  std::size_t value_end = 0;
  // A key line as the page writes it: the key at the start, blanks, " = ",
  // the value, blanks, then "# factory " and the factory value.
  bool normal = false;
};

bool blank(char c) { return c == ' ' || c == '\t'; }

bool bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The characters of an unquoted value: numbers, true and false, inf and
// nan, dates and times written without a blank.
bool bare_value_char(char c) { return bare_key_char(c) || c == '+' || c == '.' || c == ':'; }

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && blank(text[at])) ++at;
  return at;
}

std::size_t bare_key_end(std::string_view text, std::size_t at) {
  while (at < text.size() && bare_key_char(text[at])) ++at;
  return at;
}

// Where the value that starts at `at` ends, or `none` when it is not a
// one-line value the merge can read.
std::size_t value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return none;
  const char first = text[at];
  if (first == '"') {
    if (text.substr(at, 3) == "\"\"\"") return none;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
      if (text[i] == '\\') {
        ++i;
      } else if (text[i] == '"') {
        return i + 1;
      }
    }
    return none;
  }
  if (first == '\'') {
    if (text.substr(at, 3) == "'''") return none;
    const std::size_t close = text.find('\'', at + 1);
    return close == none ? none : close + 1;
  }
  if (first == '[') {
    int depth = 0;
    for (std::size_t i = at; i < text.size();) {
      const char c = text[i];
      if (c == '"' || c == '\'') {
        i = value_end(text, i);
        if (i == none) return none;
        continue;
      }
      if (c == '#' || c == '{') return none;
      if (c == '[') ++depth;
      if (c == ']' && --depth == 0) return i + 1;
      ++i;
    }
    return none;
  }
  std::size_t end = at;
  while (end < text.size() && bare_value_char(text[end])) ++end;
  const std::string_view token = text.substr(at, end - at);
  if (token.empty()) return none;
  const bool number_like = (token[0] >= '0' && token[0] <= '9') || token[0] == '+' || token[0] == '-';
  if (!number_like && token != "true" && token != "false" && token != "inf" && token != "nan") return none;
  return end;
}

// Nothing but blanks, then the end or a comment.
bool ends_cleanly(std::string_view text, std::size_t at) {
  at = skip_blanks(text, at);
  return at == text.size() || text[at] == '#';
}

// One line; `false` when it is none of the shapes the merge reads.
bool read_line(Line& line) {
  const std::string_view text = line.text;
  const std::size_t start = skip_blanks(text, 0);
  if (start == text.size() || text[start] == '#') {
    line.kind = LineKind::other;
    return true;
  }
  if (text[start] == '[') {
    const std::size_t name_at = skip_blanks(text, start + 1);
    const std::size_t name_end = bare_key_end(text, name_at);
    if (name_end == name_at) return false;  // "[[...]]", a quoted or an empty name
    const std::size_t close = skip_blanks(text, name_end);
    if (close >= text.size() || text[close] != ']' || !ends_cleanly(text, close + 1)) return false;
    line.kind = LineKind::section;
    line.name = std::string(text.substr(name_at, name_end - name_at));
    return true;
  }
  const std::size_t key_end = bare_key_end(text, start);
  if (key_end == start) return false;
  const std::size_t equals = skip_blanks(text, key_end);
  if (equals >= text.size() || text[equals] != '=') return false;  // a dotted key, or no value
  const std::size_t value_at = skip_blanks(text, equals + 1);
  const std::size_t end = value_end(text, value_at);
  if (end == none || !ends_cleanly(text, end)) return false;
  line.kind = LineKind::key;
  line.name = std::string(text.substr(start, key_end - start));
  line.value_at = value_at;
  line.value_end = end;
  const std::size_t tail = skip_blanks(text, end);
  line.normal = start == 0 && equals > key_end && text.substr(equals, 2) == "= " && value_at == equals + 2 &&
                tail > end && text.substr(tail, factory_tail.size()) == factory_tail &&
                text.substr(key_end, equals - key_end).find('\t') == none &&
                text.substr(end, tail - end).find('\t') == none;
  return true;
}

std::string_view value_of(const Line& line) {
  return std::string_view(line.text).substr(line.value_at, line.value_end - line.value_at);
}

// The lines of a text, or nothing when one of them, or the whole (a section
// or a key given twice), is not of the shape the merge reads.
std::optional<std::vector<Line>> read_lines(std::string_view text) {
  std::vector<Line> lines;
  std::set<std::string> sections{""};
  std::set<std::pair<std::string, std::string>> keys;
  std::string section;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t feed = text.find('\n', at);
    Line line;
    std::string_view body = text.substr(at, feed == none ? none : feed - at);
    if (feed != none) {
      line.ending = "\n";
      if (!body.empty() && body.back() == '\r') {
        body.remove_suffix(1);
        line.ending = "\r\n";
      }
    }
    line.text = std::string(body);
    if (line.text.find('\r') != none || !read_line(line)) return std::nullopt;
    if (line.kind == LineKind::section) {
      if (!sections.insert(line.name).second) return std::nullopt;
      section = line.name;
    } else if (line.kind == LineKind::key && !keys.insert({section, line.name}).second) {
      return std::nullopt;
    }
    lines.push_back(std::move(line));
    at = feed == none ? text.size() : feed + 1;
  }
  return lines;
}

// The section each line stands in ("" before the first section line).
std::vector<std::string> sections_of(const std::vector<Line>& lines) {
  std::vector<std::string> sections;
  std::string section;
  for (const Line& line : lines) {
    if (line.kind == LineKind::section) section = line.name;
    sections.push_back(section);
  }
  return sections;
}

// A changed key: its section and key, its value text in the held text, and
// the lines that bring it into a section that lacks it (its comments from
// the held text, then its key line).
struct Change {
  std::string section;
  std::string key;
  std::string value;
  std::vector<Line> lines;
};

std::vector<Change> changes_between(const std::vector<Line>& base, const std::vector<Line>& held) {
  std::set<std::tuple<std::string, std::string, std::string>> before;
  const std::vector<std::string> base_sections = sections_of(base);
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (base[i].kind == LineKind::key)
      before.insert({base_sections[i], base[i].name, std::string(value_of(base[i]))});
  }
  std::vector<Change> changes;
  const std::vector<std::string> held_sections = sections_of(held);
  for (std::size_t i = 0; i < held.size(); ++i) {
    if (held[i].kind != LineKind::key) continue;
    const std::string value(value_of(held[i]));
    if (before.contains({held_sections[i], held[i].name, value})) continue;
    Change change{held_sections[i], held[i].name, value, {}};
    std::size_t first = i;
    while (first > 0 && held[first - 1].kind == LineKind::other && !held[first - 1].text.empty()) --first;
    for (std::size_t j = first; j <= i; ++j) {
      Line line = held[j];
      line.ending = "\n";
      change.lines.push_back(std::move(line));
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

// The range of a section's lines after its section line: [from, to).
struct Range {
  std::size_t from = 0;
  std::size_t to = 0;
};

std::optional<Range> section_range(const std::vector<Line>& lines, const std::string& section) {
  std::size_t from = 0;
  if (!section.empty()) {
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const Line& line) {
      return line.kind == LineKind::section && line.name == section;
    });
    if (found == lines.end()) return std::nullopt;
    from = static_cast<std::size_t>(found - lines.begin()) + 1;
  }
  std::size_t to = from;
  while (to < lines.size() && lines[to].kind != LineKind::section) ++to;
  return Range{from, to};
}

// Before `at`, the line gets an ending if it had none (a file without a last
// line feed), so that what follows starts a line of its own.
void end_line_before(std::vector<Line>& lines, std::size_t at) {
  if (at > 0 && lines[at - 1].ending.empty()) lines[at - 1].ending = "\n";
}

void apply(std::vector<Line>& lines, const Change& change) {
  std::optional<Range> range = section_range(lines, change.section);
  if (!range) {
    end_line_before(lines, lines.size());
    Line gap;
    gap.ending = "\n";
    if (!lines.empty() && !lines.back().text.empty()) lines.push_back(gap);
    Line heading;
    heading.kind = LineKind::section;
    heading.text = "[" + change.section + "]";
    heading.ending = "\n";
    heading.name = change.section;
    lines.push_back(std::move(heading));
    lines.insert(lines.end(), change.lines.begin(), change.lines.end());
    return;
  }
  for (std::size_t i = range->from; i < range->to; ++i) {
    Line& line = lines[i];
    if (line.kind != LineKind::key || line.name != change.key) continue;
    line.text = line.text.substr(0, line.value_at) + change.value + line.text.substr(line.value_end);
    line.value_end = line.value_at + change.value.size();
    return;
  }
  // Under the section's last line that is not blank.
  std::size_t at = range->to;
  while (at > range->from && lines[at - 1].kind == LineKind::other &&
         lines[at - 1].text.find_first_not_of(" \t") == none)
    --at;
  end_line_before(lines, at);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), change.lines.begin(), change.lines.end());
}

// Pads a section's key lines into columns as the page does, when every one
// of them is a normal key line: keys to the longest key, values that are no
// list to the longest such value.
void pad(std::vector<Line>& lines, const std::string& section) {
  const std::optional<Range> range = section_range(lines, section);
  if (!range) return;
  std::size_t key_width = 0;
  std::size_t value_width = 0;
  for (std::size_t i = range->from; i < range->to; ++i) {
    const Line& line = lines[i];
    if (line.kind != LineKind::key) continue;
    if (!line.normal) return;
    key_width = std::max(key_width, utf16_length(line.name));
    if (value_of(line).front() != '[') value_width = std::max(value_width, utf16_length(value_of(line)));
  }
  for (std::size_t i = range->from; i < range->to; ++i) {
    Line& line = lines[i];
    if (line.kind != LineKind::key) continue;
    const std::string value(value_of(line));
    const std::string tail = line.text.substr(skip_blanks(line.text, line.value_end));
    std::string text = line.name + std::string(key_width - utf16_length(line.name), ' ') + " = ";
    line.value_at = text.size();
    text += value;
    line.value_end = text.size();
    if (value.front() != '[') text += std::string(value_width - utf16_length(value), ' ');
    line.text = text + " " + tail;
  }
}

std::string joined(std::string_view prefix, const std::vector<Line>& lines) {
  std::string text(prefix);
  for (const Line& line : lines) text += line.text + line.ending;
  return text;
}

}  // namespace

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    bool whole = i + length <= text.size();
    for (std::size_t j = 1; whole && j < length; ++j) {
      whole = (static_cast<unsigned char>(text[i + j]) & 0xC0) == 0x80;
    }
    if (!whole) length = 1;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

HeldTextPlan held_text_plan(std::string_view base, std::string_view held,
                            const std::optional<std::string>& disk) {
  const auto base_lines = read_lines(base);
  const auto held_lines = read_lines(held);
  if (!base_lines || !held_lines) return {HeldTextStep::write, std::string(held)};
  const std::vector<Change> changes = changes_between(*base_lines, *held_lines);
  if (changes.empty()) return {HeldTextStep::nothing, ""};
  if (!disk || disk->empty()) return {HeldTextStep::write, std::string(held)};

  std::string_view text = *disk;
  const std::string_view prefix = text.starts_with(byte_order_mark) ? byte_order_mark : "";
  text.remove_prefix(prefix.size());
  auto lines = read_lines(text);
  if (!lines) return {HeldTextStep::keep_then_write, std::string(held)};
  std::set<std::string> touched;
  for (const Change& change : changes) {
    apply(*lines, change);
    touched.insert(change.section);
  }
  for (const std::string& section : touched) pad(*lines, section);
  return {HeldTextStep::write, joined(prefix, *lines)};
}

}  // namespace desktop
