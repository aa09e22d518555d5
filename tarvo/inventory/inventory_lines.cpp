/*
 * Walks a folder and writes one text entry for each item to be listed. write_inventory takes items
 * from the walker, lets file_entry read the regular files and hands the finished text to an
 * EntryWriter on the sink, while other kinds go through other_entry. Both ways end in
 * file_entry_text, so all entries share one layout.
 */
#include "tarvo/inventory/inventory_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "plim/json_text.h"
#include "tarvo/inventory/entry_writer.h"
#include "tarvo/slash_path.h"

namespace tarvo::inventory {
namespace {

// Both numbers are needed, as an inode number is unique only within its device.
struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Answers nothing for a pipe or a device, or when fstat fails; the loop then knows the output by
// its path alone.
std::optional<Identity> identity_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

}  // namespace

std::string file_entry_text(std::string_view tips, const std::string& path, std::uint64_t size,
                            const nlohmann::json& record, bool indent) {
  std::string text(tips);
  text += ' ';
  plim::append_json_string(text, slash_path(path));
  text += ' ';
  text += std::to_string(size);
  text += ' ';
  text += record_text(record, indent);
  text += '\n';
  return text;
}

std::string other_entry(const WalkItem& item, bool indent) {
  nlohmann::json record = nlohmann::json::object();
  record["kind"] = std::string(kind_name(item.kind));
  if (!item.detail.empty()) record["error"] = item.detail;
  return file_entry_text("-", item.path, item.size, record, indent);
}

plim::Result<void> write_inventory(const std::string& folder, const std::string& output, int sink,
                                   const Options& options, SharedProgress& progress,
                                   const ProbeFunction& probe, PseudoFileSystems pseudo) {
  auto buffer = std::make_unique<std::uint8_t[]>(read_buffer_size);  // zero-filled, once per run
  const std::span<std::uint8_t> read_buffer(buffer.get(), read_buffer_size);
  const std::optional<Identity> output_file = identity_of(sink);
  EntryWriter writer(sink);
  const bool indent = options.indent;
  // Decides what a stop within a file means: with no digest on, its entry is whole and still
  // written, and the loop ends at the next item.
  const bool digests = options.any_digest();
  Walker walker(folder, std::move(pseudo));
  while (auto item = walk_next(walker)) {
    if (progress.is_stopped()) break;
    if (item->kind == EntryKind::Folder) {
      progress.folders += 1;
      continue;
    }
    if (same_path(item->path, output)) continue;
    if (output_file && item->kind == EntryKind::File && item->device == output_file->device &&
        item->inode == output_file->inode) {
      continue;
    }
    std::string entry;
    if (item->kind == EntryKind::File) {
      // Counted before the read, so that the progress shown meanwhile includes this file; the
      // cases below take it out again.
      progress.files += 1;
      auto line = file_entry(*item, progress, options, read_buffer, probe);
      // A stop during the digests leaves them partial: no entry for this
      // file, and so no count either, the files counted being those written.
      if (digests && progress.is_stopped()) {
        progress.files -= 1;
        break;
      }
      // A link that stood in the file's place is entered as a link, not counted as a file.
      if (line && line->kind != EntryKind::File) progress.files -= 1;
      if (line) {
        entry = file_entry_text(line->tips, item->path, line->size, line->record, indent);
      } else {
        // A file that failed keeps its place in the count, and its size is the one the walk gave.
        entry = file_entry_text("-", item->path, item->size, nlohmann::json{{"error", line.error()}}, indent);
      }
    } else {
      entry = other_entry(*item, indent);
    }
    if (auto written = writer.write(entry, item->path); !written) return written;
  }
  return {};
}

}  // namespace tarvo::inventory
