#include "tarvo/inventory/records.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <variant>

#include "plim/json_text.h"
#include "plim/os_error.h"
#include "plim/utf8.h"
#include "tarvo/inventory/record_reader.h"

namespace tarvo::inventory {

void SharedProgress::set_path(std::string path) {
  std::lock_guard guard(path_lock_);
  path_ = std::move(path);
}

std::string SharedProgress::path() const {
  std::lock_guard guard(path_lock_);
  return path_;
}

void SharedProgress::report() const {
  if (reporter_) reporter_(progress_snapshot(*this));
}

std::shared_ptr<SharedProgress> make_shared_progress(Reporter reporter) {
  return std::make_shared<SharedProgress>(std::move(reporter));
}

Progress progress_snapshot(const SharedProgress& progress) {
  Progress p;
  p.folders = progress.folders.load();
  p.files = progress.files.load();
  p.bytes = progress.bytes.load();
  p.size = progress.size.load();
  p.read = progress.read.load();
  p.path = progress.path();
  p.stopped = progress.stopped.load();
  return p;
}

namespace {

// The members of Options, in their order: the writer and both readers go by
// this table alone, so that an option is one row. The required members come
// first; those after them may be left off the end of an array.
using Flag = bool Options::*;
using Texts = std::vector<std::string> Options::*;

struct OptionMember {
  std::string_view key;
  bool required;
  std::variant<Flag, Texts> member;
};

constexpr auto option_members = std::to_array<OptionMember>({
    {"sha1", true, &Options::sha1},
    {"sha256", true, &Options::sha256},
    {"blake3", true, &Options::blake3},
    {"indent", true, &Options::indent},
    {"video", true, &Options::video},
    {"sandbox", true, &Options::sandbox},
    {"crash", false, &Options::crash},
    {"hang", false, &Options::hang},
});

// The fewest elements of an array of Options.
constexpr std::size_t options_required = static_cast<std::size_t>(
    std::ranges::count_if(option_members, [](const OptionMember& row) { return row.required; }));
static_assert(std::ranges::all_of(option_members.begin(), option_members.begin() + options_required,
                                  [](const OptionMember& row) { return row.required; }),
              "a required option after one that may be left off");

constexpr auto option_keys = [] {
  std::array<RecordReader::Member, option_members.size()> keys{};
  for (std::size_t i = 0; i < option_members.size(); ++i) {
    keys[i] = {option_members[i].key, option_members[i].required};
  }
  return keys;
}();

void write_options(plim::JsonWriter& w, const Options& o) {
  w.begin_object();
  for (const OptionMember& row : option_members) {
    w.key(row.key);
    if (const Flag* flag = std::get_if<Flag>(&row.member)) {
      w.boolean(o.**flag);
      continue;
    }
    w.begin_array();
    for (const auto& text : o.*std::get<Texts>(row.member)) w.text(text);
    w.end_array();
  }
  w.end_object();
}

}  // namespace

std::string progress_json(const Progress& p) {
  std::string out;
  out.reserve(128);
  plim::JsonWriter w(out);
  w.begin_object();
  w.key("folders");
  w.unsigned_number(p.folders);
  w.key("files");
  w.unsigned_number(p.files);
  w.key("bytes");
  w.unsigned_number(p.bytes);
  w.key("size");
  w.unsigned_number(p.size);
  w.key("read");
  w.unsigned_number(p.read);
  w.key("path");
  w.text(p.path);
  w.key("stopped");
  w.boolean(p.stopped);
  w.end_object();
  return out;
}

std::string options_json(const Options& options) {
  std::string out;
  out.reserve(128);
  plim::JsonWriter w(out);
  write_options(w, options);
  return out;
}

std::string request_json(const Request& r) {
  std::string out;
  out.reserve(128);
  plim::JsonWriter w(out);
  w.begin_object();
  w.key("folder");
  w.text(r.folder);
  w.key("output");
  w.text(r.output);
  w.key("options");
  write_options(w, r.options);
  w.end_object();
  return out;
}

plim::Result<void> print_progress(int fd, const Progress& progress) {
  std::string line = progress_json(progress);
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return plim::failure(plim::last_os_error_text());
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

namespace {

bool read_options_member(RecordReader& r, std::size_t index, void* into) {
  auto& o = *static_cast<Options*>(into);
  const auto& member = option_members[index].member;
  if (const Flag* flag = std::get_if<Flag>(&member)) return r.boolean(o.**flag);
  return r.texts(o.*std::get<Texts>(member));
}

bool read_options(RecordReader& r, Options& o) {
  return r.record("Options", option_keys, options_required, read_options_member, &o);
}

constexpr std::array<RecordReader::Member, 3> request_members = {{
    {"folder", true},
    {"output", true},
    {"options", true},
}};

bool read_request_member(RecordReader& r, std::size_t index, void* into) {
  auto& q = *static_cast<Request*>(into);
  switch (index) {
    case 0:
      return r.text(q.folder);
    case 1:
      return r.text(q.output);
    default:
      return read_options(r, q.options);
  }
}

constexpr std::array<RecordReader::Member, 7> progress_members = {{
    {"folders", true},
    {"files", true},
    {"bytes", true},
    {"size", true},
    {"read", true},
    {"path", true},
    {"stopped", true},
}};

bool read_progress_member(RecordReader& r, std::size_t index, void* into) {
  auto& p = *static_cast<Progress*>(into);
  switch (index) {
    case 0:
      return r.unsigned64(p.folders);
    case 1:
      return r.unsigned64(p.files);
    case 2:
      return r.unsigned64(p.bytes);
    case 3:
      return r.unsigned64(p.size);
    case 4:
      return r.unsigned64(p.read);
    case 5:
      return r.text(p.path);
    default:
      return r.boolean(p.stopped);
  }
}

constexpr const char* not_utf8 = "stream did not contain valid UTF-8";

template <class Record, std::size_t N>
plim::Result<Record> read_text(std::string_view text, std::string_view name,
                               const std::array<RecordReader::Member, N>& members, std::size_t fewest,
                               RecordReader::ReadMember read) {
  if (!plim::is_valid_utf8(text)) return plim::failure(not_utf8);
  RecordReader reader(text);
  Record record;
  if (!reader.record(name, members, fewest, read, &record) || !reader.at_end()) {
    return plim::failure(reader.failure());
  }
  return record;
}

// What the value is, in the words of the text reader's messages.
std::string described(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", v.get<double>());
    case nlohmann::json::value_t::string:
      return "string \"" + v.get<std::string>() + "\"";
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type(const nlohmann::json& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", described(v), expected);
}

plim::Result<void> value_member(const nlohmann::json& v, std::size_t index, Options& o) {
  const auto& member = option_members[index].member;
  if (const Flag* flag = std::get_if<Flag>(&member)) {
    if (!v.is_boolean()) return plim::failure(invalid_type(v, "a boolean"));
    o.** flag = v.get<bool>();
    return {};
  }
  if (!v.is_array()) return plim::failure(invalid_type(v, "a sequence"));
  std::vector<std::string> texts;
  for (const auto& item : v) {
    if (!item.is_string()) return plim::failure(invalid_type(item, "a string"));
    texts.push_back(item.get<std::string>());
  }
  o.*std::get<Texts>(member) = std::move(texts);
  return {};
}

}  // namespace

plim::Result<Request> request_from_text(std::string_view text) {
  return read_text<Request>(text, "Request", request_members, 3, read_request_member);
}

plim::Result<Progress> progress_from_text(std::string_view text) {
  return read_text<Progress>(text, "Progress", progress_members, 7, read_progress_member);
}

plim::Result<Options> options_from_text(std::string_view text) {
  return read_text<Options>(text, "Options", option_keys, options_required, read_options_member);
}

plim::Result<Options> options_from_value(const nlohmann::json& value) {
  Options o;
  if (value.is_object()) {
    for (std::size_t i = 0; i < option_members.size(); ++i) {
      const auto found = value.find(std::string(option_members[i].key));
      if (found == value.end()) {
        if (option_members[i].required) {
          return plim::failure(fmt::format("missing field `{}`", option_members[i].key));
        }
        continue;
      }
      if (auto read = value_member(*found, i, o); !read) return plim::failure(std::move(read.error()));
    }
    return o;
  }
  if (value.is_array()) {
    if (value.size() < options_required) {
      return plim::failure(fmt::format("invalid length {}, expected struct Options with {} elements",
                                       value.size(), option_members.size()));
    }
    if (value.size() > option_members.size()) {
      return plim::failure(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto read = value_member(value[i], i, o); !read) return plim::failure(std::move(read.error()));
    }
    return o;
  }
  return plim::failure(invalid_type(value, "struct Options"));
}

}  // namespace tarvo::inventory
