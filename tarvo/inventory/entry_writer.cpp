/*
 * Writes entries to a descriptor and undoes one that fails part way. The constructor finds out
 * whether the sink can be cut back and where its kept bytes end; each successful write moves that
 * mark, and a failed one truncates to it and reports how many entries remain.
 */
#include "tarvo/inventory/entry_writer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plim/os_error.h"
#include "tarvo/slash_path.h"

namespace tarvo::inventory {
namespace {

std::string entries_before(std::uint64_t count) {
  if (count == 0) return "no entry before it";
  if (count == 1) return "the 1 whole entry before it";
  return fmt::format("the {} whole entries before it", count);
}

}  // namespace

EntryWriter::EntryWriter(int sink) : sink_(sink) {
  struct stat st {};
  // Returning here leaves regular_ false, so a later failure only reports the error.
  if (::fstat(sink, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const int flags = ::fcntl(sink, F_GETFL);
  // Appending writes land at the end, wherever the offset stands.
  const off_t at = flags >= 0 && (flags & O_APPEND) != 0 ? st.st_size : ::lseek(sink, 0, SEEK_CUR);
  if (at < 0) return;
  regular_ = true;
  // Starting at the current end keeps whatever was there before the first entry out of any cut.
  kept_ = static_cast<std::uint64_t>(at);
}

plim::Result<void> EntryWriter::write(std::string_view entry, std::string_view path) {
  std::string_view rest = entry;
  while (!rest.empty()) {
    const ssize_t n = ::write(sink_, rest.data(), rest.size());
    if (n >= 0) {
      // A write may take only part of the entry; the loop sends what is left.
      rest.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // Saved at once, because later calls may overwrite errno.
    const int error = errno;
    if (error == EINTR) continue;
    std::string text = fmt::format("{}, at the entry of {}", plim::os_error_text(error), slash_path(path));
    if (!regular_) return plim::failure(std::move(text));
    // If no byte of this entry landed there is nothing to cut. Otherwise, with 29 bytes kept and
    // 16 more written, the file goes back to 29.
    if (rest.size() != entry.size() && ::ftruncate(sink_, static_cast<off_t>(kept_)) != 0) {
      text += fmt::format("; the file could not be cut back to {}: {}", entries_before(entries_),
                          plim::last_os_error_text());
      return plim::failure(std::move(text));
    }
    (void)::lseek(sink_, static_cast<off_t>(kept_), SEEK_SET);
    text += fmt::format("; the file keeps {}", entries_before(entries_));
    return plim::failure(std::move(text));
  }
  // Advanced only after the last byte, so the mark never points inside an entry.
  kept_ += entry.size();
  ++entries_;
  return {};
}

}  // namespace tarvo::inventory
