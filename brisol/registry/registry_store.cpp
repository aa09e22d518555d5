/*
 * Keeps registry values in one JSON file that is read afresh on each call, so no state lives in
 * memory between calls. A caller's key is cleaned by key_path and folded, then looked up by its
 * folded form in a Tree built from the file. Writing and removing first look without the lock and
 * return early when there is nothing to change; otherwise they lock, load again, change that
 * second tree and save it whole. Helpers report a bare Windows code through Coded, and the public
 * functions turn it into a text naming the caller's key.
 */
#include "brisol/registry/registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <expected>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "brisol/registry/name_fold.h"
#include "brisol/replace_file.h"
#include "plim/unique_fd.h"
#include "plim/utf8.h"

namespace brisol {
namespace {

using Code = std::uint32_t;
template <class T>
using Coded = std::expected<T, Code>;

// We never write a store larger than this, so a larger file is not ours, and
// a sync command never reads more than this on the main thread.
constexpr std::size_t store_limit = std::size_t{64} << 20;
// Registry readers hand the system a buffer of this many bytes (a NUL included).
constexpr std::size_t read_buffer_bytes = 4096;
constexpr auto lock_patience = std::chrono::seconds(10);

// The name keeps its spelling for the file; matching goes by folded, which is not saved but worked
// out again at each load.
struct StoredValue {
  std::string name;
  std::string folded;
  std::string text;
};

// path is in key_path form and folded is made from it. No two values here may share a folded name,
// or the next load calls the store damaged.
struct StoredKey {
  std::string path;
  std::string folded;
  std::vector<StoredValue> values;
};

struct Tree {
  std::vector<StoredKey> keys;
};

Code code_of_errno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return windows_error::file_not_found;
    case ENOTDIR:
      return windows_error::path_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
      return windows_error::access_denied;
    case ENOMEM:
      return windows_error::not_enough_memory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return windows_error::disk_full;
    default:
      return windows_error::registry_io_failed;
  }
}

// replace_file fails with "... (os error N)"; its number is what we map.
Code code_of_os_error_text(const std::string& text) {
  // The search runs from the end, so the same words inside a path earlier in the message do not
  // mislead it. The marker is 10 characters long, hence at + 10 below: "(os error 28)" gives 28,
  // which is ENOSPC on Linux and so code 112.
  const auto at = text.rfind("(os error ");
  if (at == std::string::npos) return windows_error::registry_io_failed;
  int number = 0;
  for (std::size_t i = at + 10; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + (text[i] - '0');
    // Stopping here keeps the int from overflowing: the largest value reachable is 100000 * 10 +
    // 9.
    if (number > 100000) break;
  }
  return code_of_errno(number);
}

// The key as stored: valid UTF-8, its parts joined by one backslash each.
std::string key_path(std::string_view given) {
  const std::string key = plim::lossy_utf8(given);
  std::string path;
  std::size_t start = 0;
  // For \x\\y the parts are empty, x, empty and y, and the path is x\y. A key of nothing but
  // backslashes becomes the empty path.
  while (start <= key.size()) {
    std::size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) {
      if (!path.empty()) path += '\\';
      path.append(key, start, end - start);
    }
    start = end + 1;
  }
  return path;
}

// How many UTF-16 units the text takes (valid UTF-8).
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte & 0xC0) != 0x80) ++units;  // a lead byte or ASCII
    if (byte >= 0xF0) ++units;           // four-byte forms need a surrogate pair
  }
  return units;
}

// Returns empty for a path without a slash and for one directly under the root: "/a/b" gives "/a",
// "/a" gives "". make_folder takes the empty answer as the end of its climb.
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  return path.substr(0, slash);
}

// Makes the store's folder and any missing folder above it, private to the user.
Coded<void> make_folder(const std::string& folder) {
  if (folder.empty()) return {};
  struct stat seen {};
  if (::stat(folder.c_str(), &seen) == 0) {
    if (S_ISDIR(seen.st_mode)) return {};
    return std::unexpected(windows_error::path_not_found);
  }
  if (errno != ENOENT) return std::unexpected(code_of_errno(errno));
  if (auto above = make_folder(folder_of(folder)); !above) return above;
  // EEXIST is no failure: another process may have made the folder since the stat above.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(code_of_errno(errno));
  return {};
}

// The store file's bytes; nothing when there is no store yet.
Coded<std::optional<std::string>> read_store_bytes(const std::string& path) {
  // O_NONBLOCK: a FIFO in the store's place must not hold the main thread.
  const plim::UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!in) {
    // A missing folder gives ENOENT too, so before the first write the store reads as absent
    // rather than failing.
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(code_of_errno(errno));
  }
  struct stat seen {};
  // The open descriptor is examined, not the path, so the file checked is the file read even if
  // another is renamed into place meanwhile.
  if (::fstat(in.get(), &seen) != 0) return std::unexpected(code_of_errno(errno));
  if (!S_ISREG(seen.st_mode)) return std::unexpected(windows_error::registry_corrupt);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(code_of_errno(errno));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > store_limit) return std::unexpected(windows_error::registry_corrupt);
  }
  return std::optional<std::string>(std::move(bytes));
}

// The store's text: {"keys": [{"key": "A\\B", "values": [["name", "text"], ...]}, ...]}.
// Anything else, or two keys or two names in one key that fold alike, is a
// damaged store.
Coded<Tree> parse_tree(const std::string& bytes) {
  const auto corrupt = std::unexpected(windows_error::registry_corrupt);
  const auto document = nlohmann::json::parse(bytes, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return corrupt;
  const auto keys = document.find("keys");
  if (keys == document.end() || !keys->is_array()) return corrupt;
  Tree tree;
  tree.keys.reserve(keys->size());
  for (const auto& entry : *keys) {
    if (!entry.is_object()) return corrupt;
    const auto path = entry.find("key");
    const auto values = entry.find("values");
    if (path == entry.end() || !path->is_string() || values == entry.end() || !values->is_array()) {
      return corrupt;
    }
    StoredKey key;
    // The path is brought into key_path form again, so a file with one path in two forms, say x\y
    // and x\\y, holds a duplicate and is refused.
    key.path = key_path(path->get_ref<const std::string&>());
    key.folded = folded_name(key.path);
    for (const auto& known : tree.keys) {
      if (known.folded == key.folded) return corrupt;
    }
    for (const auto& pair : *values) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return corrupt;
      StoredValue value;
      value.name = pair[0].get<std::string>();
      value.folded = folded_name(value.name);
      value.text = pair[1].get<std::string>();
      for (const auto& known : key.values) {
        if (known.folded == value.folded) return corrupt;
      }
      key.values.push_back(std::move(value));
    }
    tree.keys.push_back(std::move(key));
  }
  return tree;
}

// Keeps two cases apart: a store that does not exist is an empty tree, which a first write may
// fill, while one that exists with no bytes goes to parse_tree and is damaged.
Coded<Tree> load_tree(const RegistryStore& store) {
  if (store.path.empty()) return std::unexpected(windows_error::path_not_found);
  auto bytes = read_store_bytes(store.path);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return Tree{};
  return parse_tree(**bytes);
}

std::string tree_text(const Tree& tree) {
  nlohmann::ordered_json keys = nlohmann::ordered_json::array();
  for (const auto& key : tree.keys) {
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const auto& value : key.values) values.push_back({value.name, value.text});
    // nlohmann takes a braced list as an object when its elements are all pairs that start with a
    // string, and as an array otherwise. So this makes an object, and the line above makes a
    // two-element array.
    keys.push_back({{"key", key.path}, {"values", std::move(values)}});
  }
  const nlohmann::ordered_json document = {{"keys", std::move(keys)}};
  return document.dump(1, '\t', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

StoredKey* find_key(Tree& tree, const std::string& folded) {
  for (auto& key : tree.keys) {
    if (key.folded == folded) return &key;
  }
  return nullptr;
}

StoredValue* find_value(StoredKey& key, const std::string& folded) {
  for (auto& value : key.values) {
    if (value.folded == folded) return &value;
  }
  return nullptr;
}

// The store's lock, held until the answer is dropped. Another process holds
// it only while it writes, so waiting long means that one is stuck.
Coded<plim::UniqueFd> lock_store(const RegistryStore& store) {
  // The lock sits on a file of its own because saving renames a new file over the store: a lock on
  // the store would stay with the replaced file, and the next process would lock the new one at
  // once.
  plim::UniqueFd lock(::open((store.path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600));
  if (!lock) return std::unexpected(code_of_errno(errno));
  const auto give_up = std::chrono::steady_clock::now() + lock_patience;
  // flock has no timeout of its own, so the lock is tried without blocking, with 2 ms between
  // tries. Each call opens the file anew, so threads of one process exclude each other as
  // processes do.
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return std::unexpected(code_of_errno(errno));
    if (std::chrono::steady_clock::now() >= give_up) return std::unexpected(windows_error::timeout);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return lock;
}

// The caller holds the lock and passes a tree loaded under it, because the whole file is replaced
// by this text.
Coded<void> save_tree(const RegistryStore& store, const Tree& tree) {
  const std::string text = tree_text(tree);
  // The store is read whole by sync commands: it stays within its limit.
  if (text.size() > store_limit) return std::unexpected(windows_error::disk_full);
  if (auto written = replace_file(store.path, text); !written) {
    return std::unexpected(code_of_os_error_text(written.error()));
  }
  return {};
}

std::string failure_text(std::string_view what, std::string_view key, Code code) {
  return fmt::format("registry: could not {} {}, windows error {}", what, key, code);
}

}  // namespace

RegistryStore user_registry_store() {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
      home = h;
    } else {
      passwd entry{};
      passwd* found = nullptr;
      std::vector<char> buffer(16384);
      if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
          found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        home = found->pw_dir;
      }
    }
    // The empty path makes load_tree fail with code 3, so calls on such a store report it.
    if (home.empty()) return {};
    config = home + "/.config";
  }
  while (config.size() > 1 && config.back() == '/') config.pop_back();
  return {config + "/vamu/registry.json"};
}

// An unreadable store is an error but an absent key or value is not, so a caller cannot tell an
// absent value from a stored empty one.
plim::Result<std::string> registry_read(const RegistryStore& store, std::string_view key, std::string_view name) {
  auto tree = load_tree(store);
  if (!tree) return plim::failure(failure_text("read", key, tree.error()));
  StoredKey* found = find_key(*tree, folded_name(key_path(key)));
  if (found == nullptr) return std::string();
  StoredValue* value = find_value(*found, folded_name(name));
  if (value == nullptr) return std::string();
  // 2047 units give (2047 + 1) * 2 = 4096 and pass, 2048 give 4098 and fail. registry_write does
  // not apply this bound, so such a value can be stored and removed but not read.
  if ((utf16_units(value->text) + 1) * 2 > read_buffer_bytes) {
    return plim::failure(failure_text("read", key, windows_error::more_data));
  }
  return value->text;
}

plim::Result<bool> registry_write(const RegistryStore& store, std::string_view key, std::string_view name,
                                  std::string_view given_value) {
  const std::string path = key_path(key);
  const std::string folded_key = folded_name(path);
  const std::string folded = folded_name(name);
  const std::string text = plim::lossy_utf8(given_value);
  // The system takes a value's size, its NUL included, as 32 bits.
  if ((utf16_units(text) + 1) * 2 > 0xFFFFFFFFull) {
    return plim::failure(failure_text("write", key, windows_error::invalid_parameter));
  }
  // Asked twice, of the tree read without the lock and of the one read under it. The names match
  // folded, the text byte for byte.
  const auto holds_it = [&](Tree& tree) {
    StoredKey* found = find_key(tree, folded_key);
    StoredValue* value = found == nullptr ? nullptr : find_value(*found, folded);
    return value != nullptr && value->text == text;
  };

  // The page sets the same values at every start: an unchanged value takes
  // no lock and writes nothing.
  auto seen = load_tree(store);
  if (!seen) return plim::failure(failure_text("open", key, seen.error()));
  if (holds_it(*seen)) return false;

  if (auto made = make_folder(folder_of(store.path)); !made) {
    return plim::failure(failure_text("open", key, made.error()));
  }
  auto lock = lock_store(store);
  if (!lock) return plim::failure(failure_text("open", key, lock.error()));
  // Another process may have saved since the first look, so the change is built on a fresh tree;
  // saving the first one would undo that process's change.
  auto tree = load_tree(store);
  if (!tree) return plim::failure(failure_text("open", key, tree.error()));
  if (holds_it(*tree)) return false;

  StoredKey* found = find_key(*tree, folded_key);
  if (found == nullptr) {
    tree->keys.push_back({path, folded_key, {}});
    // push_back may move the keys, so the pointer is taken after it.
    found = &tree->keys.back();
  }
  if (StoredValue* value = find_value(*found, folded); value != nullptr) {
    value->text = text;
  } else {
    found->values.push_back({plim::lossy_utf8(name), folded, text});
  }
  // lock is still in scope here and is released on return, after the new file is in place.
  if (auto saved = save_tree(store, *tree); !saved) {
    return plim::failure(failure_text("write", key, saved.error()));
  }
  return true;
}

plim::Result<bool> registry_remove(const RegistryStore& store, std::string_view key, std::string_view name) {
  const std::string folded_key = folded_name(key_path(key));
  const std::string folded = folded_name(name);
  const auto holds_it = [&](Tree& tree) {
    StoredKey* found = find_key(tree, folded_key);
    return found != nullptr && find_value(*found, folded) != nullptr;
  };

  // Nothing to remove makes no folder, no lock file and no write.
  auto seen = load_tree(store);
  if (!seen) return plim::failure(failure_text("delete from", key, seen.error()));
  if (!holds_it(*seen)) return false;

  // No make_folder is needed: the value was just found in the store, so its folder exists.
  auto lock = lock_store(store);
  if (!lock) return plim::failure(failure_text("delete from", key, lock.error()));
  auto tree = load_tree(store);
  if (!tree) return plim::failure(failure_text("delete from", key, tree.error()));
  if (!holds_it(*tree)) return false;
  StoredKey* found = find_key(*tree, folded_key);
  std::erase_if(found->values, [&](const StoredValue& value) { return value.folded == folded; });
  if (auto saved = save_tree(store, *tree); !saved) {
    return plim::failure(failure_text("delete from", key, saved.error()));
  }
  return true;
}

}  // namespace brisol
