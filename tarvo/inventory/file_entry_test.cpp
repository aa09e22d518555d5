/*
 * Checks file_entry and its helpers against real files in temporary trees. Most cases go through
 * Entry, which holds one progress, one read buffer and a stub probe that notes the path it was
 * given and the file that path led to at that moment. Digests and tips are compared with
 * command-line tools and a Python model; stops and growth are staged from inside the progress
 * callback. The swap cases take their item from a real walk and change the tree before the read or
 * within the probe, as they depend on what the folder's listing saw.
 */
#include "tarvo/inventory/file_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tarvo/listing/test_tree.h"

namespace tarvo::inventory {
namespace {

using nlohmann::json;
using testing::TempTree;

// Answers the command's standard output with trailing newlines and spaces cut off, so that it
// compares equal to a bare digest. The exit status is dropped: a command that fails, or a pipe
// that cannot be opened, shows only as empty or short text.
std::string shell(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// `command -v` prints nothing for a tool it cannot find, so empty output means that the tool is
// missing.
bool have(const char* tool) { return !shell(std::string("command -v ") + tool).empty(); }

// The sequence of std::mt19937 is fixed by the standard, so one seed gives the same bytes in each
// run and a failure can be repeated.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(n, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Fills in the path and the size alone; the other fields keep their defaults. A path that is not
// there keeps the default size too, which lets a test hand a missing file to file_entry.
WalkItem file_item(const std::string& path) {
  WalkItem item;
  item.path = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) item.size = static_cast<std::uint64_t>(st.st_size);
  return item;
}

// Which file a path leads to: device and inode.
std::pair<dev_t, ino_t> identity(const std::string& path) {
  struct stat st {};
  // stat follows links, so a "/proc/self/fd/N" path answers the file behind the descriptor. A path
  // that leads nowhere answers {0, 0}.
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

// What one or more calls of file_entry share. The lists of probed paths grow with each probe and
// are not cleared between calls, so a count taken after two calls is the sum of both.
struct Entry {
  std::shared_ptr<SharedProgress> progress = make_shared_progress();
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(read_buffer_size);
  std::vector<std::string> probed;
  std::vector<std::pair<dev_t, ino_t>> probed_files;  // what each probed path led to then

  plim::Result<EntryLine> of(const WalkItem& item, const Options& options) {
    return file_entry(item, *progress, options, buffer, [this](const std::string& p) {
      probed.push_back(p);
      // Resolved here and not after the call, because the descriptor's path leads to the file only
      // while file_entry holds it open.
      probed_files.push_back(identity(p));
      return json{{"format", "stub"}};
    });
  }
  plim::Result<EntryLine> of(const std::string& path, const Options& options) {
    return of(file_item(path), options);
  }
};

// With all three on, chunks of 64 KiB or more are digested beside the run's thread; smaller files
// stay below that limit, so the sizes used in the tests cover both ways.
Options all_digests() {
  Options o;
  o.sha1 = o.sha256 = o.blake3 = true;
  return o;
}

TEST(InventoryFileEntry, digests_and_tips_match_the_systems_tools) {
  // b3sum is not asked for here, as its absence only weakens one check below and need not skip the
  // whole test.
  if (!have("sha1sum") || !have("sha256sum") || !have("xxd") || !have("base32") || !have("python3")) {
    GTEST_SKIP() << "sha1sum, sha256sum, xxd, base32 or python3 is missing";
  }
  TempTree tree;
  // The empty file, a tiny one, sizes on both sides of 16384 and 24576, and one of 3158073 bytes,
  // which needs at least four reads of the 1048576-byte buffer.
  const std::vector<std::size_t> sizes = {0, 10, 16384, 16385, 24576, 24577, 3 * 1048576 + 12345};
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string path = tree.file("f" + std::to_string(i), random_bytes(sizes[i], static_cast<unsigned>(i)));
    // A new Entry for each size, because `bytes` adds up over all files of one progress and is
    // compared with the size of a single file below.
    Entry entry;
    const auto line = entry.of(path, all_digests());
    ASSERT_TRUE(line) << line.error();
    EXPECT_EQ(line->size, sizes[i]);
    const json& hash = line->record.at("hash");
    EXPECT_EQ(hash.at("sha1"), shell("sha1sum < " + path + " | cut -d' ' -f1"));
    // sha256sum prints hex while the record holds base32: xxd turns the hex back into raw bytes,
    // base32 encodes them without line breaks and tr drops the padding.
    EXPECT_EQ(hash.at("sha256"), shell("sha256sum < " + path + " | cut -d' ' -f1 | xxd -r -p | base32 -w0 | tr -d ="));
    if (have("b3sum")) {
      EXPECT_EQ(hash.at("blake3"), shell("b3sum --raw < " + path + " | base32 -w0 | tr -d ="));
    } else {
      // Without b3sum only the length can be checked: 256 bits at 5 bits a character, rounded up,
      // are 52 characters.
      EXPECT_EQ(hash.at("blake3").get<std::string>().size(), 52u);
    }
    if (sizes[i] == 0) {
      EXPECT_EQ(line->tips, "-");
    } else {
      EXPECT_EQ(line->tips, shell("python3 " VAMU_SOURCE_DIR "/plim/tips_model.py " + path));
    }
    const Progress p = progress_snapshot(*entry.progress);
    EXPECT_EQ(p.bytes, sizes[i]);
    EXPECT_EQ(p.read, sizes[i]);
    EXPECT_EQ(p.size, sizes[i]);
    EXPECT_EQ(p.path, path);
    total += sizes[i];
  }
  EXPECT_GT(total, 0u);
}

TEST(InventoryFileEntry, without_digests_nothing_is_read_whole_and_bytes_grow_by_the_size) {
  TempTree tree;
  const std::string path = tree.file("a.txt", "hello, world\n");
  Entry entry;
  const auto line = entry.of(path, Options{});
  ASSERT_TRUE(line) << line.error();
  EXPECT_FALSE(line->record.contains("hash"));
  EXPECT_FALSE(line->record.contains("ffmpeg"));
  EXPECT_FALSE(line->record.at("tip").contains("reading"));
  EXPECT_EQ(line->record.at("tip").at("text"), true);
  // `bytes` moves on by the 13 bytes of the file although `read`, which follows the digests, stays
  // at 0.
  const Progress p = progress_snapshot(*entry.progress);
  EXPECT_EQ(p.bytes, 13u);
  EXPECT_EQ(p.read, 0u);
  Options sha1_only;
  sha1_only.sha1 = true;
  const auto sha1 = entry.of(path, sha1_only);
  ASSERT_TRUE(sha1);
  // Compared as a whole object, so that a digest nobody asked for would fail the test as well.
  EXPECT_EQ(sha1->record.at("hash"), (json{{"sha1", "cd50d19784897085a8d0e3e413f8612b097c03f1"}}));
}

TEST(InventoryFileEntry, stat_holds_the_file_systems_times_links_and_the_hidden_mark) {
  TempTree tree;
  const std::string path = tree.file(".hidden", "x");
  ASSERT_EQ(::link(path.c_str(), tree.path("second").c_str()), 0);
  ASSERT_EQ(::link(path.c_str(), tree.path("third").c_str()), 0);
  // 2024-03-05 14:07:09.123 UTC and 2024-01-01 00:00 UTC.
  const timespec times[2] = {{1704067200, 0}, {1709647629, 123456789}};
  // The first of the two times is the access time and the second the modification time, the order
  // utimensat prescribes.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  Entry entry;
  const auto line = entry.of(path, Options{});
  ASSERT_TRUE(line) << line.error();
  const json& stat = line->record.at("stat");
  // The digits below the millisecond are dropped, so 14:07:09.123456789 ends in "1407.9123";
  // midnight of 1 January shrinks to the bare year.
  EXPECT_EQ(stat.at("modified"), "2024mar5.1407.9123");
  EXPECT_EQ(stat.at("accessed"), "2024");
  EXPECT_EQ(stat.at("links"), 3);
  EXPECT_EQ(stat.at("hidden"), true);
  // The kernel sets the change time itself, so a test cannot choose it and only its presence is
  // checked.
  EXPECT_TRUE(stat.contains("changed"));

  const std::string plain = tree.file("plain", "y");
  const timespec old[2] = {{-86400, 0}, {0, 0}};  // before 1970, and 1970 itself
  ASSERT_EQ(::utimensat(AT_FDCWD, plain.c_str(), old, 0), 0);
  const auto other = entry.of(plain, Options{});
  ASSERT_TRUE(other);
  // A single link, a name without a leading dot and times at or before the start of 1970 are left
  // out of the record, not written as 1, false or null.
  EXPECT_FALSE(other->record.at("stat").contains("links"));
  EXPECT_FALSE(other->record.at("stat").contains("hidden"));
  EXPECT_FALSE(other->record.at("stat").contains("modified"));
  EXPECT_FALSE(other->record.at("stat").contains("accessed"));
}

TEST(InventoryFileEntry, a_file_that_grows_while_it_is_digested_fails_with_both_sizes) {
  TempTree tree;
  const std::string path = tree.file("growing", random_bytes(2 * 1048576, 7));
  bool grown = false;
  // The first report with `read` above 0 comes while part of the 2097152 bytes is still unread, so
  // the appended 4 bytes are found by a later read, giving 2097156. `grown` keeps later reports
  // from appending again.
  auto progress = make_shared_progress([&](const Progress& p) {
    if (p.read > 0 && !grown) {
      grown = true;
      // The temporary stream is closed at the end of this statement, which puts the bytes into the
      // file before the next read.
      std::ofstream(path, std::ios::app | std::ios::binary) << "more";
    }
  });
  std::vector<std::uint8_t> buffer(read_buffer_size);
  const auto line = file_entry(file_item(path), *progress, all_digests(), buffer, nullptr);
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error(), "the file was 2097152 bytes when opened and 2097156 when read");
}

TEST(InventoryFileEntry, a_stop_during_the_digests_ends_the_read_without_a_size_failure) {
  TempTree tree;
  const std::string path = tree.file("big", random_bytes(3 * 1048576, 8));
  // Declared before it is made because the callback refers to it; the callback uses it only once
  // `read` is above 0, long after the assignment.
  std::shared_ptr<SharedProgress> progress;
  progress = make_shared_progress([&](const Progress& p) {
    if (p.read > 0) progress->stop();
  });
  std::vector<std::uint8_t> buffer(read_buffer_size);
  const auto line = file_entry(file_item(path), *progress, all_digests(), buffer, nullptr);
  // A stopped read answers a value, not the failure about two sizes, although only the first
  // 1048576 of 3145728 bytes were read.
  ASSERT_TRUE(line) << line.error();
  EXPECT_EQ(progress_snapshot(*progress).bytes, 1048576u);
  EXPECT_EQ(progress_snapshot(*progress).read, 1048576u);
}

// The run writes nothing for a file whose digests a stop cut short, so a
// stop there does not wait for the probe, which for a big video can take
// seconds; with no digest on, the entry is written and so probed.
TEST(InventoryFileEntry, a_stop_during_the_digests_of_a_video_answers_without_probing_it) {
  TempTree tree;
  const std::string path = tree.file("big.mp4", random_bytes(3 * 1048576, 9));
  Options options = all_digests();
  options.video = {".mp4"};
  Entry entry;
  // Replaces the default progress, so that the callback stops the same progress that `of` hands to
  // file_entry.
  entry.progress = make_shared_progress([&](const Progress& p) {
    if (p.read > 0) entry.progress->stop();
  });
  const auto stopped = entry.of(path, options);
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ(progress_snapshot(*entry.progress).read, 1048576u);
  EXPECT_TRUE(entry.probed.empty());
  EXPECT_FALSE(stopped->record.contains("ffmpeg"));

  Entry undigested;
  // Stopped before the call, yet with the digests off the entry still gets its tips digest and its
  // probe: only a stop in the digests leaves them out.
  undigested.progress->stop();
  options.sha1 = options.sha256 = options.blake3 = false;
  const auto written = undigested.of(path, options);
  ASSERT_TRUE(written) << written.error();
  ASSERT_EQ(undigested.probed.size(), 1u);
  EXPECT_EQ(undigested.probed_files[0], identity(path));
  EXPECT_EQ(written->tips.size(), 52u);
}

TEST(InventoryFileEntry, what_cannot_be_opened_as_a_regular_file_is_a_failure) {
  TempTree tree;
  Entry entry;
  auto missing = entry.of(tree.path("missing"), Options{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  // Nothing ever opens this FIFO for writing, so an open for reading that waits for a writer would
  // hang the test instead of failing.
  tree.fifo("pipe");  // listed as a file, then replaced by a FIFO
  auto fifo = entry.of(tree.path("pipe"), Options{});
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error(), "not a regular file");
}

// The file as the walk answered it, its folder still held, then changed
// before it is read: a link in its place is a link and is not followed,
// another file is not read in its place, and a probe reaches the file that
// was opened even when another takes its name.
TEST(InventoryFileEntry, a_file_is_read_only_while_it_is_the_file_its_folder_listed) {
  TempTree outside;
  const std::string secret = outside.file("secret.mp4", "secret bytes");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    std::string outcome;  // "link", "listed" (the listed file is read) or the failure
  };
  const Case cases[] = {
      {"swapped for a link",
       [&](const std::string& p) {
         std::filesystem::rename(p, p + "-old");
         std::filesystem::create_symlink(secret, p);
       },
       "link"},
      {"swapped for another file",
       [](const std::string& p) {
         // The old file is renamed, not removed, so its inode stays in use and the new file cannot
         // be given the same number.
         std::filesystem::rename(p, p + "-old");
         std::ofstream(p) << "other";
       },
       "replaced since its folder was listed"},
      {"its folder swapped for a link",
       [&](const std::string& p) {
         // After this swap the full path leads to the 12 bytes of clip.mp4 in `outside`, while the
         // same name in the folder still held leads to the 4 bytes of "film". The size and the
         // identity checked below tell the two apart.
         const std::string folder = std::filesystem::path(p).parent_path();
         std::filesystem::rename(folder, folder + "-old");
         std::filesystem::create_directory_symlink(outside.root(), folder);
         std::filesystem::copy_file(secret, outside.path("clip.mp4"));
       },
       "listed"},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.file("in/clip.mp4", "film");
    const auto film = identity(tree.path("in/clip.mp4"));
    // The file is opened by its name in the folder the walk holds, so the walker stays in scope
    // until file_entry has answered.
    Walker walker = walk_begin(tree.root());
    std::optional<WalkItem> item;
    while ((item = walk_next(walker)) && item->kind != EntryKind::File) {
    }
    ASSERT_TRUE(item) << c.name;
    // The change has to fall between the walk's answer and the read; any earlier and the walk
    // would list the changed tree.
    c.change(item->path);
    Options options;
    options.video = {".mp4"};
    Entry entry;
    const auto line = entry.of(*item, options);
    if (c.outcome == "link") {
      ASSERT_TRUE(line) << c.name << ": " << line.error();
      EXPECT_EQ(line->tips, "-");
      EXPECT_EQ(line->size, 0u);
      // The same record that other_entry makes for a walked link without a detail.
      EXPECT_EQ(line->record, (json{{"kind", "Link"}})) << c.name;
      EXPECT_TRUE(entry.probed.empty()) << c.name;
    } else if (c.outcome == "listed") {
      ASSERT_TRUE(line) << c.name << ": " << line.error();
      EXPECT_EQ(line->size, 4u) << c.name;
      ASSERT_EQ(entry.probed_files.size(), 1u) << c.name;
      EXPECT_EQ(entry.probed_files[0], film) << c.name;
    } else {
      ASSERT_FALSE(line) << c.name << ": " << line->record.dump();
      EXPECT_EQ(line.error(), c.outcome) << c.name;
      EXPECT_TRUE(entry.probed.empty()) << c.name;
    }
    // `outside` is shared by the cases, and copy_file throws when its target exists. In the cases
    // that made no such file, remove just answers false.
    std::filesystem::remove(outside.path("clip.mp4"));
  }

  TempTree tree;
  tree.file("in/clip.mp4", "film");
  Walker walker = walk_begin(tree.root());
  std::optional<WalkItem> item;
  while ((item = walk_next(walker)) && item->kind != EntryKind::File) {
  }
  ASSERT_TRUE(item);
  // Taken before the swap, since afterwards item->path is a link that leads to the other file.
  const auto film = identity(item->path);
  Options options;
  options.video = {".mp4"};
  Entry entry;
  // The swap happens inside the probe, when the file is already open, so Entry's stub is passed
  // over and only its progress, buffer and list are used.
  const auto line = file_entry(*item, *entry.progress, options, entry.buffer, [&](const std::string& p) {
    // The name now leads out of the tree; the probe's path does not.
    std::filesystem::rename(item->path, item->path + "-old");
    std::filesystem::create_symlink(secret, item->path);
    entry.probed_files.push_back(identity(p));
    return json{{"format", "stub"}};
  });
  ASSERT_TRUE(line) << line.error();
  ASSERT_EQ(entry.probed_files.size(), 1u);
  EXPECT_EQ(entry.probed_files[0], film);
}

TEST(InventoryFileEntry, video_by_extension_is_probed_after_the_scout) {
  TempTree tree;
  Options options;
  options.video = {".mp4"};
  Entry entry;
  const auto named = entry.of(tree.file("clip.MP4", "not really a film"), options);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->record.at("ffmpeg"), (json{{"format", "stub"}}));
  ASSERT_EQ(entry.probed.size(), 1u);
  // The probe sees the descriptor's path and not the name, so it cannot tell the extension from
  // what it is given.
  EXPECT_TRUE(entry.probed[0].starts_with("/proc/self/fd/")) << entry.probed[0];
  EXPECT_EQ(entry.probed_files[0], identity(tree.path("clip.MP4")));
  const auto dotted = entry.of(tree.file(".mp4", "x"), options);
  ASSERT_TRUE(dotted);
  EXPECT_FALSE(dotted->record.contains("ffmpeg"));
}

TEST(InventoryFileEntry, probe_wanted_follows_the_kind_and_the_lower_cased_extension) {
  struct Case {
    const char* kind;
    const char* path;
    std::vector<std::string> video;
    bool wanted;
  };
  // The kind "video" is enough even with an empty list, and the kind "image" does not rule out a
  // listed extension. A name without an extension counts as having the empty one, so "/a/noext" is
  // wanted once "" is listed. Lower-casing goes beyond ASCII, as ".ÀVI" matches ".àvi".
  const Case cases[] = {
      {"video", "/a/x.bin", {}, true},
      {"", "/a/clip.MP4", {".mp4"}, true},
      {"image", "/a/clip.mp4", {".mp4"}, true},
      {"", "/a/.mp4", {".mp4"}, false},
      {"", "/a/noext", {".mp4"}, false},
      {"", "/a/noext", {""}, true},
      {"", "/a/CLIP.ÀVI", {".àvi"}, true},
      {"", "/a/clip.mp4", {}, false},
      {"audio", "/a/song.mp3", {".mp4"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(probe_wanted(c.kind, c.path, c.video), c.wanted) << c.path;
}

TEST(InventoryFileEntry, the_probe_record_keeps_what_the_library_said) {
  const std::string tracks =
      R"([{"id":1,"type":"audio","codec":"aac","demux-channel-count":2,"albumart":false,"image":false,"lang":"en"},)"
      R"({"type":"video","image":true,"albumart":true,"demux-":1,"demux-w":160},7])";
  // The first track loses `id`, `lang` and its two flags that are false; the second keeps the same
  // flags because they are true. Keys that start with "demux-" stay, even the bare prefix, and the
  // 7, which is no object, passes through unchanged.
  EXPECT_EQ(probe_record("12.500000", "mov,mp4", tracks),
            json::parse(R"({"format":"mov,mp4","seconds":12.5,"tracks":[{"codec":"aac","demux-channel-count":2,)"
                        R"("type":"audio"},{"albumart":true,"demux-":1,"demux-w":160,"image":true,"type":"video"},7]})"));
  EXPECT_EQ(probe_record("", "", ""), json::object());
  // "inf" and "NaN" are read as numbers, but JSON cannot write them, so `seconds` is null. Text
  // that is a number only in part, such as "12s" or "0x10", gives no `seconds` at all. Tracks that
  // are not an array, or broken JSON like "[1,", are left out, whereas an empty array is kept.
  EXPECT_EQ(probe_record("inf", "", "{}"), (json{{"seconds", nullptr}}));
  EXPECT_EQ(probe_record("NaN", "", "[]"), (json{{"seconds", nullptr}, {"tracks", json::array()}}));
  EXPECT_EQ(probe_record("-1e2", "", "[1,"), (json{{"seconds", -100.0}}));
  EXPECT_EQ(probe_record("12s", "", ""), json::object());
  EXPECT_EQ(probe_record("0x10", "", ""), json::object());
  EXPECT_EQ(record_text(probe_record("12.500000", "", ""), false), R"({"seconds":12.5})");
}

TEST(InventoryFileEntry, records_are_compact_or_indented_by_two_spaces) {
  const json record = json::parse(R"({"tip":{"b":[],"a":{}},"stat":{"modified":"2024"},"hash":{"sha1":"x"}})");
  EXPECT_EQ(record_text(record, false), R"({"hash":{"sha1":"x"},"stat":{"modified":"2024"},"tip":{"a":{},"b":[]}})");
  // Empty objects and arrays stay on one line even when the record is indented.
  EXPECT_EQ(record_text(record, true),
            "{\n  \"hash\": {\n    \"sha1\": \"x\"\n  },\n  \"stat\": {\n    \"modified\": \"2024\"\n  },\n"
            "  \"tip\": {\n    \"a\": {},\n    \"b\": []\n  }\n}");
}

TEST(InventoryFileEntry, a_relative_path_cannot_reach_the_probe_as_a_protocol) {
  EXPECT_EQ(probe_path("/abs/x.mp4"), "/abs/x.mp4");
  // To the system this is a relative path through a folder named "fd:", so with "./" in front it
  // still names the same file.
  EXPECT_EQ(probe_path("fd://3/x.mp4"), "./fd://3/x.mp4");
  EXPECT_EQ(probe_path("-x.mp4"), "./-x.mp4");
}

}  // namespace
}  // namespace tarvo::inventory
