#pragma once
// The per-user registry: text values under keys below HKEY_CURRENT_USER, kept
// in one file of this user's configuration folder.
//
// Keys are backslash paths as the page writes them ("Software\Classes\.jpg");
// empty parts are dropped, so "\a\\b\" is the key "a\b". Keys and value names
// match without regard to case and keep the spelling they were made with; the
// empty value name is the key's default value. Every value is a text.
//
// Each change takes an exclusive lock on a file beside the store (flock), reads
// the store, and writes it whole through a temporary file that is renamed over
// it, so that two processes changing it at once both keep their change and a
// reader sees the old store or the new, never a mixture. Reading takes no lock.
// A store that cannot be read as one is never emptied or overwritten: every
// call on it fails until it is mended or removed.
//
// Failures carry Windows error codes, as the page expects of a registry:
// "registry: could not read {key}, windows error {code}" and its siblings, the
// key exactly as the caller gave it. The functions keep no state between calls
// and may run on any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "plim/result.h"

namespace brisol {

// The Windows codes that the store's failures carry.
namespace windows_error {
inline constexpr std::uint32_t file_not_found = 2;      // the key or the value is absent
inline constexpr std::uint32_t path_not_found = 3;      // no configuration folder
inline constexpr std::uint32_t access_denied = 5;
inline constexpr std::uint32_t not_enough_memory = 8;
inline constexpr std::uint32_t disk_full = 112;
inline constexpr std::uint32_t invalid_parameter = 87;
inline constexpr std::uint32_t more_data = 234;           // longer than the reader's buffer
inline constexpr std::uint32_t registry_corrupt = 1015;   // the store file is damaged
inline constexpr std::uint32_t registry_io_failed = 1016;
inline constexpr std::uint32_t timeout = 1460;            // the store stayed locked
}  // namespace windows_error

struct RegistryStore {
  std::string path;  // the store file; its lock file is this path + ".lock"
};

// "$XDG_CONFIG_HOME/vamu/registry.json", the configuration folder defaulting
// to "$HOME/.config"; an empty path when there is no home folder.
RegistryStore user_registry_store();

// The value's text; the empty text when the key or the value is absent.
// A value of more than 2047 UTF-16 units does not fit the 4096-byte buffer
// that registry readers use and fails with code 234.
plim::Result<std::string> registry_read(const RegistryStore& store, std::string_view key, std::string_view name);

// Sets the value, making the key when it is missing: true when it wrote, false
// when the value already held exactly this text.
plim::Result<bool> registry_write(const RegistryStore& store, std::string_view key, std::string_view name,
                                  std::string_view value);

// True when it removed the value, false when there was none. The key stays.
plim::Result<bool> registry_remove(const RegistryStore& store, std::string_view key, std::string_view name);

}  // namespace brisol
