// disk_read, disk_write, disk_append, disk_copy, disk_stat, disk_peek and
// disk_readdir: the page's only way to files and folders. Each runs on the
// blocking pool, calls one operation of the listings library and answers its
// value or its failure text unchanged. A write replaces its file whole or not
// at all: the settings file is written this way, and a full disk must not cut
// it short.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "brisol/replace_file.h"
#include "desktop/core/commands/command_modules.h"
#include "plim/json_text.h"
#include "tarvo/listing/file_time.h"
#include "tarvo/listing/folder_listing.h"
#include "tarvo/listing/path_stat.h"
#include "tarvo/listing/whole_file.h"

namespace desktop {
namespace {

// Records are written here rather than through a JSON value: their times are
// 128-bit counts, which a JSON value cannot hold.
// A name that is not UTF-8 goes with its bytes escaped (plim/byte_escapes.h).
std::string json_text(const std::string& text) {
  std::string out;
  plim::append_json_string(out, text);
  return out;
}

const char* json_boolean(bool value) { return value ? "true" : "false"; }

// `target`: where a link leads, told last; nothing for anything else.
std::string path_stat_json(const tarvo::PathStat& s, const std::string& target) {
  return std::string("{\"is_file\":") + json_boolean(s.is_file) + ",\"is_dir\":" + json_boolean(s.is_dir) +
         ",\"is_symlink\":" + json_boolean(s.is_symlink) + ",\"size\":" + std::to_string(s.size) +
         ",\"atime\":" + tarvo::millis_text(s.atime) + ",\"mtime\":" + tarvo::millis_text(s.mtime) +
         ",\"birthtime\":" + tarvo::millis_text(s.birthtime) +
         (target.empty() ? std::string() : ",\"target\":" + json_text(target)) + "}";
}

std::string folder_entries_json(const std::vector<tarvo::FolderEntry>& entries) {
  std::string out = "[";
  for (const tarvo::FolderEntry& e : entries) {
    if (out.size() > 1) out += ',';
    out += "{\"name\":" + json_text(e.name) + ",\"is_file\":" + json_boolean(e.is_file) +
           ",\"is_dir\":" + json_boolean(e.is_dir) + ",\"is_symlink\":" + json_boolean(e.is_symlink) +
           ",\"size\":" + std::to_string(e.size) + ",\"mtime\":" + tarvo::millis_text(e.mtime) + "}";
  }
  return out + "]";
}

nlohmann::ordered_json folder_peek_json(const tarvo::FolderPeek& peek) {
  return {{"files", peek.files}, {"folders", peek.folders}};
}

Answer disk_read_work(const std::string& path) {
  auto bytes = tarvo::file_read(path);
  if (!bytes) return answer_failure(std::move(bytes.error()));
  return answer_raw(std::move(*bytes));
}

Answer disk_write_work(const std::string& path, const std::string& data) {
  return answer_from(brisol::replace_file(path, data));
}

Answer disk_append_work(const std::string& path, const std::string& text) {
  return answer_from(tarvo::file_append(path, text));
}

Answer disk_copy_work(const std::string& source, const std::string& destination) {
  return answer_from(tarvo::file_copy(source, destination));
}

Answer disk_stat_work(const std::string& path) {
  auto stat = tarvo::path_stat(path);
  if (!stat) return answer_failure(std::move(stat.error()));
  return answer_json_text(path_stat_json(*stat, stat->is_symlink ? tarvo::link_target(path) : std::string()));
}

Answer disk_peek_work(const std::string& path, const std::vector<std::string>& extensions) {
  return answer_from(tarvo::peek_folder(path, extensions), folder_peek_json);
}

Answer disk_readdir_work(const std::string& path) {
  auto entries = tarvo::folder_entries(path);
  if (!entries) return answer_failure(std::move(entries.error()));
  return answer_json_text(folder_entries_json(*entries));
}

Answer disk_read(Call& c) {
  auto path = c.text("path");
  if (!c.ok()) return c.refusal();
  return disk_read_work(path);
}

Answer disk_write(Call& c) {
  auto path = c.text("path");
  auto data = c.byte_values("data");
  if (!c.ok()) return c.refusal();
  return disk_write_work(path, data);
}

Answer disk_append(Call& c) {
  auto path = c.text("path");
  auto text = c.text("text");
  if (!c.ok()) return c.refusal();
  return disk_append_work(path, text);
}

Answer disk_copy(Call& c) {
  auto source = c.text("source");
  auto destination = c.text("destination");
  if (!c.ok()) return c.refusal();
  return disk_copy_work(source, destination);
}

Answer disk_stat(Call& c) {
  auto path = c.text("path");
  if (!c.ok()) return c.refusal();
  return disk_stat_work(path);
}

Answer disk_peek(Call& c) {
  auto path = c.text("path");
  auto extensions = c.texts("extensions");
  if (!c.ok()) return c.refusal();
  return disk_peek_work(path, extensions);
}

Answer disk_readdir(Call& c) {
  auto path = c.text("path");
  if (!c.ok()) return c.refusal();
  return disk_readdir_work(path);
}

}  // namespace

std::vector<CommandRow> disk_commands() {
  return {
      {"disk_readdir", Runs::Async, disk_readdir}, {"disk_read", Runs::Async, disk_read},
      {"disk_peek", Runs::Async, disk_peek},       {"disk_stat", Runs::Async, disk_stat},
      {"disk_write", Runs::Async, disk_write},     {"disk_append", Runs::Async, disk_append},
      {"disk_copy", Runs::Async, disk_copy},
  };
}

}  // namespace desktop
