/*
 * Runs the public functions on real files and checks both their answers and what they leave on
 * disk. Several tests give run a table of Step records that go in order against one store, so a
 * step counts on what the earlier ones left. Others fork, damage the file's bytes or change its
 * permissions, then look at the result. StoreFolder gives a test its own temporary folder, so
 * tests share no store; the last test instead changes environment variables of the process and
 * puts them back.
 */
#include "brisol/registry/registry_store.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace brisol {
namespace {

// The store's path lies one level down, in a folder that is not made here, so a test's first write
// also goes through make_folder. The whole folder goes with the object.
struct StoreFolder {
  fs::path path;
  RegistryStore store;
  StoreFolder() {
    std::string pattern = (fs::temp_directory_path() / "vamu-registry-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    store.path = (path / "vamu" / "registry.json").string();
  }
  ~StoreFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string bytes() const {
    std::ifstream in(store.path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Writes in place without lock or rename, past the code under test, so a test can plant bytes
  // that save_tree would not write.
  void put(const std::string& text) const {
    fs::create_directories(fs::path(store.path).parent_path());
    std::ofstream(store.path, std::ios::binary) << text;
  }
};

// One call on the store and what it must answer: a text or a boolean, or a
// failure text.
struct Step {
  // describe uses these as indexes into its table, so both keep the same order.
  enum Op { Get, Set, Delete } op;
  std::string key, name, value;
  // Get answers a text, Set and Delete a bool, and a failing step a text whatever its op; std::get
  // throws on the wrong kind. The texts are written as std::string because a bare literal becomes
  // a pointer, which also converts to bool.
  std::variant<std::string, bool> answer;
  bool fails = false;
};

std::string describe(const Step& s) {
  static const char* ops[] = {"get", "set", "delete"};
  return std::string(ops[s.op]) + " [" + s.key + "] [" + s.name + "] [" + s.value + "]";
}

// An ASSERT leaves only this function, so the remaining steps are skipped while the calling test
// goes on. The trace names the step at fault.
void run(const RegistryStore& store, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(describe(s));
    if (s.op == Step::Get) {
      auto got = registry_read(store, s.key, s.name);
      if (s.fails) {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), std::get<std::string>(s.answer));
      } else {
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(*got, std::get<std::string>(s.answer));
      }
      continue;
    }
    auto got = s.op == Step::Set ? registry_write(store, s.key, s.name, s.value)
                                 : registry_remove(store, s.key, s.name);
    if (s.fails) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), std::get<std::string>(s.answer));
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, std::get<bool>(s.answer));
    }
  }
}

using S = std::string;

// One store goes through all the steps, so order matters: the second identical set answers false
// because registry_write finds the text already there. The empty text under "Empty" answers true
// the first time, since holds_it wants the value to exist and not just to read as empty.
TEST(RegistryStore, gets_sets_and_deletes_as_the_registry_does) {
  StoreFolder f;
  const S jpg = R"(Software\Classes\.jpg)";
  run(f.store, {
                   {Step::Get, jpg, "", "", S()},                       // no store at all
                   {Step::Delete, jpg, "", "", false},                  // never fails for a missing key
                   {Step::Set, jpg, "", "Vamu.jpg", true},
                   {Step::Set, jpg, "", "Vamu.jpg", false},             // the same bytes again
                   {Step::Get, jpg, "", "", S("Vamu.jpg")},             // the default value
                   {Step::Get, jpg, "Content Type", "", S()},           // absent value, existing key
                   {Step::Set, jpg, "Content Type", "image/jpeg", true},
                   {Step::Get, R"(SOFTWARE\classes\.JPG)", "content type", "", S("image/jpeg")},
                   {Step::Set, R"(software\CLASSES\.jpg)", "CONTENT TYPE", "image/jpeg", false},
                   {Step::Set, jpg, "Content Type", "image/pjpeg", true},  // a different value
                   {Step::Get, jpg, "Content Type", "", S("image/pjpeg")},
                   {Step::Get, jpg, "", "", S("Vamu.jpg")},             // the other value is kept
                   {Step::Set, jpg, "Empty", "", true},                 // the empty text is a value
                   {Step::Set, jpg, "Empty", "", false},
                   {Step::Get, jpg, "Empty", "", S()},
                   {Step::Delete, jpg, "empty", "", true},
                   {Step::Delete, jpg, "Empty", "", false},
                   {Step::Delete, jpg, "", "", true},
                   {Step::Get, jpg, "", "", S()},
                   {Step::Get, jpg, "Content Type", "", S("image/pjpeg")},
                   // Empty parts of a key path are one separator.
                   {Step::Set, R"(\Software\\Classes\.png\)", "", "Vamu.png", true},
                   {Step::Get, R"(Software\Classes\.png)", "", "", S("Vamu.png")},
                   {Step::Get, R"(Software\Classes)", "", "", S()},  // a parent key holds nothing
               });
}

// Names are found in another case than the one they were set in. Σ, σ and ς fold to one code
// point, so the spellings of the Greek part meet; folding keeps accents, so Unicode is a different
// key and reads as empty.
TEST(RegistryStore, matches_names_without_regard_to_case_in_every_script) {
  StoreFolder f;
  run(f.store, {
                   {Step::Set, "Ünïcödé\\ΣΊΣΥΦΟΣ", "Имя", "один", true},
                   {Step::Get, "üNÏCÖDÉ\\σίσυφος", "иМЯ", "", S("один")},
                   {Step::Get, "ÜNÏCÖDÉ\\ΣΊΣΥΦΟς", "ИМЯ", "", S("один")},  // final sigma
                   {Step::Set, "ünïcödé\\σίσυφος", "имя", "один", false},
                   {Step::Get, "Unicode\\ΣΊΣΥΦΟΣ", "Имя", "", S()},       // accents still count
                   {Step::Set, "日本\\キー", "名前", "値 🎞", true},
                   {Step::Get, "日本\\キー", "名前", "", S("値 🎞")},
               });
}

// key_path splits at backslashes alone, so the slashes in /tmp/vamu-outside are part of one name.
// The ill-formed bytes are stored as U+FFFD: what was set under FF FE is read back under EF BF BD
// twice.
TEST(RegistryStore, a_key_path_with_odd_bytes_is_a_name_and_never_a_file) {
  StoreFolder f;
  // The length is given because construction from the literal alone would stop at the NUL and make
  // the name "a", which is set separately below.
  const S nul("a\0b", 3);
  run(f.store, {
                   {Step::Set, R"(..\..\..\etc\passwd)", "", "one", true},
                   {Step::Set, "/tmp/vamu-outside", "", "two", true},
                   {Step::Set, "quote\"brace}\nline\ttab", "\"name\"\n", "three", true},
                   {Step::Set, nul, nul, "four", true},
                   {Step::Set, "a", "a", "five", true},
                   {Step::Set, "bad\xff\xfe" "bytes", "\xc0", "six\x80", true},
                   {Step::Get, R"(..\..\..\etc\passwd)", "", "", S("one")},
                   {Step::Get, "/tmp/vamu-outside", "", "", S("two")},
                   {Step::Get, "quote\"brace}\nline\ttab", "\"name\"\n", "", S("three")},
                   {Step::Get, nul, nul, "", S("four")},  // a NUL does not end the name
                   {Step::Get, "a", "a", "", S("five")},
                   {Step::Get, "bad\xef\xbf\xbd\xef\xbf\xbd" "bytes", "\xef\xbf\xbd", "", S("six\xef\xbf\xbd")},
               });
  EXPECT_FALSE(fs::exists("/tmp/vamu-outside"));
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(f.path)) {
    files.push_back(fs::relative(entry.path(), f.path).string());
  }
  std::sort(files.begin(), files.end());
  // The six sets leave just the store and its lock: no key became a file and no temporary file
  // stayed.
  EXPECT_EQ(files, (std::vector<std::string>{"vamu", "vamu/registry.json", "vamu/registry.json.lock"}));
  EXPECT_FALSE(nlohmann::json::parse(f.bytes(), nullptr, false).is_discarded()) << f.bytes();
}

TEST(RegistryStore, long_values_follow_the_readers_buffer_and_compare_whole) {
  StoreFolder f;
  const S key = R"(Software\Long)";
  const S fits(2047, 'x');               // 2047 units and the NUL: 4096 bytes
  const S too_long(2048, 'x');
  S pairs;                               // 1024 surrogate pairs: 2048 units
  // Each is four bytes in UTF-8 and two units in UTF-16, so these 1024 characters need (2048 + 1)
  // * 2 = 4098 bytes and fail, which a count of characters would let through.
  for (int i = 0; i < 1024; ++i) pairs += "🎞";
  const S middle(1500, 'm');             // longer than a 2048-byte compare buffer
  run(f.store, {
                   {Step::Set, key, "fits", fits, true},
                   {Step::Get, key, "fits", "", fits},
                   {Step::Set, key, "long", too_long, true},
                   {Step::Get, key, "long", "", S(R"(registry: could not read Software\Long, windows error 234)"), true},
                   {Step::Set, key, "pairs", pairs, true},
                   {Step::Get, key, "pairs", "", S(R"(registry: could not read Software\Long, windows error 234)"), true},
                   // Equal long values are equal: the second set writes nothing.
                   {Step::Set, key, "middle", middle, true},
                   {Step::Set, key, "middle", middle, false},
                   {Step::Delete, key, "long", "", true},
               });
}

TEST(RegistryStore, the_store_and_its_folder_are_made_private_to_the_user) {
  StoreFolder f;
  ASSERT_TRUE(registry_write(f.store, "k", "", "v"));
  struct stat seen {};
  ASSERT_EQ(::stat(fs::path(f.store.path).parent_path().c_str(), &seen), 0);
  // The write made this folder with mode 0700, which the usual umask leaves whole.
  EXPECT_EQ(seen.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((f.store.path + ".lock").c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mode & 0077, 0u);
}

// Each child makes 80 writes, 40 to keys of its own and 40 to the shared key. One child may save
// between the other's first load and its lock, so changes could go missing if registry_write saved
// the tree it read before locking.
TEST(RegistryStore, two_processes_writing_at_once_both_keep_their_changes) {
  StoreFolder f;
  constexpr int per_process = 40;
  pid_t children[2];
  for (int which = 0; which < 2; ++which) {
    children[which] = ::fork();
    ASSERT_GE(children[which], 0);
    // The child leaves through _exit, which skips destructors: returning would run ~StoreFolder
    // and delete the folder under the other process. Its failures reach the parent only as the
    // exit status.
    if (children[which] == 0) {
      int failed = 0;
      for (int i = 0; i < per_process; ++i) {
        const S key = "Software\\Writer" + std::to_string(which) + (i % 2 ? "\\Odd" : "");
        if (!registry_write(f.store, key, "v" + std::to_string(i), std::to_string(which * 1000 + i))) ++failed;
        if (!registry_write(f.store, "Software\\Shared", "w" + std::to_string(which) + "-" + std::to_string(i),
                            "x")) {
          ++failed;
        }
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int which = 0; which < 2; ++which) {
    for (int i = 0; i < per_process; ++i) {
      const S key = "Software\\Writer" + std::to_string(which) + (i % 2 ? "\\Odd" : "");
      EXPECT_EQ(registry_read(f.store, key, "v" + std::to_string(i)).value_or("failed"),
                std::to_string(which * 1000 + i));
      EXPECT_EQ(registry_read(f.store, "Software\\Shared", "w" + std::to_string(which) + "-" + std::to_string(i))
                    .value_or("failed"),
                "x");
    }
  }
}

TEST(RegistryStore, a_failed_write_leaves_the_old_store_whole) {
  StoreFolder f;
  ASSERT_TRUE(registry_write(f.store, R"(Software\Classes\.jpg)", "", "Vamu.jpg"));
  const std::string before = f.bytes();
  // A file size limit fails the write of a bigger store, also for root.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Without this the signal would end the child at the limit; ignored, it lets the write fail
    // with EFBIG, which code_of_errno turns into 112.
    std::signal(SIGXFSZ, SIG_IGN);
    // Sixteen bytes of room fall well short of the 1000 the new value adds. The limit is set in
    // the child, so the parent keeps its own.
    const rlimit limit{before.size() + 16, before.size() + 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto got = registry_write(f.store, R"(Software\Classes\.png)", "", std::string(1000, 'p'));
    ::_exit(!got && got.error() == R"(registry: could not write Software\Classes\.png, windows error 112)" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed with code 112";
  EXPECT_EQ(f.bytes(), before);
  EXPECT_EQ(registry_read(f.store, R"(Software\Classes\.jpg)", "").value_or("failed"), "Vamu.jpg");
  EXPECT_EQ(registry_read(f.store, R"(Software\Classes\.png)", "").value_or("failed"), "");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(f.store.path).parent_path())) ++files;
  EXPECT_EQ(files, 2u) << "the store and its lock, no temporary file";
}

TEST(RegistryStore, a_damaged_store_fails_every_call_and_is_never_overwritten) {
  // The texts reach different checks of parse_tree: syntax, the shape of the document, the members
  // and their types, and keys or names that fold alike.
  const std::vector<std::string> damaged = {
      "",                                               // cut short before its first byte
      R"({"keys": [{"key": "a", "values": [["", "x"]]})",  // cut short
      "[]",
      R"({"keys": {}})",
      R"({"keys": [{"key": "a"}]})",
      R"({"keys": [{"key": "a", "values": [["only the name"]]}]})",
      R"({"keys": [{"key": "a", "values": [["n", 5]]}]})",
      R"({"keys": [{"key": "Abc", "values": []}, {"key": "aBC", "values": []}]})",
      R"({"keys": [{"key": "a", "values": [["N", "1"], ["n", "2"]]}]})",
      "{\"keys\": [{\"key\": \"\xff\", \"values\": []}]}",   // not UTF-8
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    StoreFolder f;
    f.put(text);
    run(f.store, {
                     {Step::Get, "a", "n", "", S("registry: could not read a, windows error 1015"), true},
                     {Step::Set, "a", "n", "v", S("registry: could not open a, windows error 1015"), true},
                     {Step::Delete, "a", "n", "", S("registry: could not delete from a, windows error 1015"), true},
                 });
    EXPECT_EQ(f.bytes(), text);
  }
  // A folder can be opened for reading, so it is the regular-file check after the open that
  // answers 1015.
  StoreFolder folder_in_its_place;
  fs::create_directories(folder_in_its_place.store.path);
  run(folder_in_its_place.store,
      {{Step::Get, "a", "n", "", S("registry: could not read a, windows error 1015"), true},
       {Step::Set, "a", "n", "v", S("registry: could not open a, windows error 1015"), true}});
}

// Every cut and every changed byte of a real store either still reads as a
// store or fails as a damaged one; none is overwritten.
TEST(RegistryStore, every_cut_or_changed_byte_of_a_store_reads_or_fails_as_damaged) {
  StoreFolder f;
  ASSERT_TRUE(registry_write(f.store, R"(Software\Classes\.jpg)", "", "Vamu.jpg"));
  ASSERT_TRUE(registry_write(f.store, R"(Software\Classes\.jpg)", "Näme", "\"quoted\" ü"));
  const std::string whole = f.bytes();
  std::vector<std::string> variants;
  // Prefixes run from no bytes to all but the last one. The longest drops only the closing newline
  // and still reads as a store.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) variants.push_back(whole.substr(0, cut));
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (const char by : {'\0', '"', '\\', '\xff', '}'}) {
      std::string changed = whole;
      changed[at] = by;
      variants.push_back(changed);
    }
  }
  for (const std::string& text : variants) {
    f.put(text);
    for (auto got : {registry_read(f.store, R"(Software\Classes\.jpg)", "Näme"),
                     registry_read(f.store, R"(Software\Classes\.jpg)", "")}) {
      // A successful read is not compared with the old text, since the changed byte may lie in the
      // name or the value.
      if (!got) {
        EXPECT_EQ(got.error(), R"(registry: could not read Software\Classes\.jpg, windows error 1015)");
      }
    }
    // The key is not in the store, so a readable variant answers false and writes nothing, while a
    // damaged one must fail with its bytes kept.
    auto removed = registry_remove(f.store, "Software\\None", "x");
    if (!removed) {
      EXPECT_EQ(removed.error(), R"(registry: could not delete from Software\None, windows error 1015)");
      ASSERT_EQ(f.bytes(), text);
    }
  }
}

TEST(RegistryStore, a_store_it_may_not_read_is_access_denied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  StoreFolder f;
  ASSERT_TRUE(registry_write(f.store, "k", "n", "v"));
  ::chmod(f.store.path.c_str(), 0);
  // The folder stays writable, so permissions would allow replacing the file; the set fails
  // earlier, when its first load cannot open the store.
  run(f.store, {{Step::Get, "k", "n", "", S("registry: could not read k, windows error 5"), true},
                {Step::Set, "k", "n", "w", S("registry: could not open k, windows error 5"), true}});
  ::chmod(f.store.path.c_str(), 0600);
}

TEST(RegistryStore, lives_in_the_users_configuration_folder) {
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const char* old_home = std::getenv("HOME");
  // Copied because setenv may invalidate what getenv returned; afterwards the old pointers serve
  // only to tell whether a variable was set.
  const std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";
  ::setenv("XDG_CONFIG_HOME", "/x/config/", 1);
  ::setenv("HOME", "/h", 1);
  EXPECT_EQ(user_registry_store().path, "/x/config/vamu/registry.json");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute, so not used
  EXPECT_EQ(user_registry_store().path, "/h/.config/vamu/registry.json");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(user_registry_store().path, "/h/.config/vamu/registry.json");
  old_xdg ? ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  old_home ? ::setenv("HOME", saved_home.c_str(), 1) : ::unsetenv("HOME");

  // The braces make a store with an empty path, which load_tree refuses with code 3 before it
  // touches a file.
  EXPECT_EQ(registry_read({}, "k", "").error(), "registry: could not read k, windows error 3");
}

}  // namespace
}  // namespace brisol
