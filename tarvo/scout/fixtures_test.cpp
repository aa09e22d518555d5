// The scout on real files made by fixtures/make_fixtures.sh, with `file` and
// `ffprobe` as oracles for the family of each file. Where the scout and
// `file` differ by design, the row's note says why.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvo/scout/scout_file.h"
#include "tarvo/scout/tip_json.h"

// Compares the scout's answers for a directory of real files with one table of expected rows. One
// test keeps table and directory in step, one checks format, kind and text or binary, one pins the
// JSON of three replies, and the last two put the same files to outside tools. Those two start the
// tool through run and skip themselves when its version call fails, so a machine without the tool
// still passes. The tests share nothing but the constant table and path, so their order does not
// matter.
extern char** environ;

namespace tarvo::scout {
namespace {

namespace fs = std::filesystem;

// Nothing here creates this directory. If it is missing, directory_iterator throws in the first
// test rather than finding zero files.
const fs::path fixtures = fs::path(VAMU_SOURCE_DIR) / "tarvo/scout/fixtures/files";

// Neither is an answer of its own: the tip sets neither text nor binary, as for the empty file and
// for bell-two.txt.
enum class Class { Neither, Text, Binary };

// An empty format or kind is an expectation too: the scout must leave that field empty. A null in
// file_says or ffprobe_says makes that tool's test pass over the row, while the scout itself is
// still checked on it.
struct Row {
  const char* name;
  std::string_view format;
  std::string_view kind;
  Class classed;
  const char* file_says;     // a part of `file -b`'s answer; null where it differs by design
  const char* ffprobe_says;  // a part of ffprobe's format name; null for no media
  const char* note = "";
};

// Formats whose readers are still to come are named by their signature alone
// ("signature only"); their rows change as the readers land.
const Row rows[] = {
    {"picture.jpg", "jpeg", "image", Class::Binary, "JPEG image", nullptr},
    {"turned-6.jpg", "jpeg", "image", Class::Binary, "JPEG image", nullptr},
    {"dated.jpg", "jpeg", "image", Class::Binary, "JPEG image", nullptr},
    {"picture.png", "png", "image", Class::Binary, "PNG image", nullptr},
    {"picture.gif", "gif", "image", Class::Binary, "GIF image", nullptr},
    {"animated.gif", "gif", "image", Class::Binary, "GIF image", nullptr},
    {"picture-12.bmp", "bmp", "image", Class::Binary, "PC bitmap", nullptr},
    {"picture-40.bmp", "bmp", "image", Class::Binary, "PC bitmap", nullptr},
    {"picture-124.bmp", "bmp", "image", Class::Binary, "PC bitmap", nullptr},
    {"picture-ii.tif", "tiff", "image", Class::Binary, "TIFF image", nullptr},
    {"picture-mm.tif", "tiff", "image", Class::Binary, "TIFF image", nullptr},
    {"picture.psd", "psd", "image", Class::Binary, "Photoshop", nullptr},
    {"picture.webp", "webp", "image", Class::Binary, "Web/P", nullptr},
    {"movie.mp4", "mp4", "video", Class::Binary, "ISO Media", "mp4"},
    {"movie-faststart.mp4", "mp4", "video", Class::Binary, "ISO Media", "mp4"},
    {"sar.mp4", "mp4", "video", Class::Binary, "ISO Media", "mp4"},
    {"movie.mov", "mov", "video", Class::Binary, "ISO Media", "mov"},
    {"sound.m4a", "m4a", "audio", Class::Binary, "ISO Media", "m4a"},
    {"no-ftyp.mov", "mov", "video", Class::Binary, nullptr, nullptr,
     "a first box of wide and then mdat is ISO media to the scout; file wants ftyp"},
    {"movie.mkv", "matroska", "video", Class::Binary, "Matroska", "matroska"},
    {"movie.webm", "webm", "video", Class::Binary, "WebM", "webm"},
    {"movie.flv", "flv", "video", Class::Binary, "Flash Video", "flv"},
    {"movie.avi", "avi", "video", Class::Binary, "AVI", "avi"},
    {"movie.wmv", "asf", "video", Class::Binary, "ASF", "asf"},
    {"movie.rm", "realmedia", "video", Class::Binary, "RealMedia", "rm"},
    {"movie.mpg", "mpeg", "video", Class::Binary, "MPEG sequence", "mpeg"},
    {"movie.m1v", "mpeg", "video", Class::Binary, "MPEG sequence", "mpegvideo"},
    {"movie.ts", "mpegts", "video", Class::Binary, nullptr, "mpegts", "file has no test for transport streams"},
    {"movie.m2ts", "mpegts", "video", Class::Binary, nullptr, "mpegts",
     "192-byte packets with 4-byte prefixes; file has no test for them"},
    {"movie.swf", "swf", "", Class::Binary, "Flash data", "swf"},
    {"movie.ogv", "ogg", "video", Class::Binary, "Ogg data", "ogg"},
    {"sound.ogg", "ogg", "audio", Class::Binary, "Ogg data", "ogg"},
    {"sound.opus", "ogg", "audio", Class::Binary, "Ogg data", "ogg"},
    {"sound.flac", "flac", "audio", Class::Binary, "FLAC", "flac"},
    {"sound.mp3", "mp3", "audio", Class::Binary, "ID3", "mp3"},
    {"sound-bare.mp3", "mp3", "audio", Class::Binary, "MPEG ADTS, layer III", "mp3",
     "no ID3 tag and no Xing header: known by two frame headers in a row"},
    {"sound.aac", "aac", "audio", Class::Binary, "MPEG ADTS, AAC", "aac"},
    {"sound.wav", "wav", "audio", Class::Binary, "WAVE audio", "wav"},
    {"sound.aiff", "aiff", "audio", Class::Binary, "AIFF audio", "aiff"},
    {"sound.au", "au", "audio", Class::Binary, "Sun/NeXT audio", "au"},
    {"sound.ac3", "ac3", "audio", Class::Binary, "AC-3", "ac3"},
    {"sound.wv", "wavpack", "audio", Class::Binary, "WavPack", "wv"},
    {"sound.voc", "voc", "audio", Class::Binary, "Creative Labs voice", "voc"},
    {"sound.amr", "amr", "audio", Class::Binary, "Adaptive Multi-Rate", nullptr},
    {"sound.ape", "ape", "audio", Class::Binary, "Monkey's Audio", nullptr},
    {"tune.mid", "midi", "audio", Class::Binary, "MIDI", nullptr},
    {"archive.zip", "zip", "", Class::Binary, "Zip archive", nullptr},
    {"archive.rar", "rar", "", Class::Binary, "RAR archive", nullptr},
    {"archive.7z", "7z", "", Class::Binary, "7-zip", nullptr},
    {"text.gz", "gzip", "", Class::Binary, "gzip", nullptr},
    {"document.pdf", "pdf", "", Class::Text, "PDF document", nullptr},
    {"pdf-after-blank-lines.pdf", "", "", Class::Text, nullptr, nullptr,
     "the scout wants %PDF at offset 0; file looks further in"},
    {"data.sqlite", "sqlite", "", Class::Binary, "SQLite", nullptr},
    {"mz.exe", "exe", "", Class::Text, nullptr, nullptr, "MZ alone is a program to the scout, text to file"},
    {"cursor.ani", "riff", "", Class::Binary, "RIFF", nullptr, "a RIFF form without a reader"},
    {"riff-alone", "", "", Class::Text, "RIFF", nullptr, "RIFF whose size field is past the end: no format"},
    {"bm-41.bin", "", "", Class::Binary, "data", nullptr},
    {"page.svg", "svg", "image", Class::Text, "SVG", nullptr},
    {"page.html", "", "", Class::Text, "HTML", nullptr},
    {"empty", "", "", Class::Neither, "empty", nullptr},
    {"one-ff", "", "", Class::Text, nullptr, nullptr, "one high byte reads as text to the scout"},
    {"m.txt", "", "", Class::Text, "very short", nullptr},
    {"ten-bytes", "", "", Class::Text, "ASCII text", nullptr},
    {"utf16.txt", "", "", Class::Text, "UTF-16", nullptr},
    {"bell-one.txt", "", "", Class::Text, "ASCII text", nullptr},
    {"bell-two.txt", "", "", Class::Neither, nullptr, nullptr,
     "two control bytes in 100 is not text to the scout; file calls it text"},
    {"escapes.txt", "", "", Class::Text, "escape sequences", nullptr},
    {"long.txt", "", "", Class::Text, "ASCII text", nullptr},
};

// A failed scout is recorded as a test failure and then answered with a default Tip, so the
// caller's loop goes on to the remaining rows instead of reading a result that is not there.
Tip scout(const fs::path& path) {
  auto tip = scout_path(path.string());
  EXPECT_TRUE(tip) << tip.error();
  return tip ? *tip : Tip{};
}

// A tool's standard output, or none when it cannot run.
std::optional<std::string> run(std::vector<std::string> argv) {
  int pipe_fds[2];
  // With O_CLOEXEC the tool does not inherit the two raw pipe ends. The copy that dup2 puts on
  // descriptor 1 does not carry the flag, so it survives the exec as the tool's standard output.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  // The tool's complaints go to /dev/null, so they neither mix with the answer nor clutter the
  // test log.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // These pointers lead into argv's own strings, which is why argv is taken by value: data() must
  // be writable, and the strings must stay unchanged until the spawn is done.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  // posix_spawnp looks the tool up in PATH and returns an error number directly, 0 for success;
  // pid has a value only in that case.
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string out;
  // The parent's write end is closed by now. Were it still open, read would never see the end of
  // the stream and this loop would hang after the tool had exited.
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (spawned != 0) return std::nullopt;
  // The wait comes after the pipe is drained. Waiting first could block for good, with the tool
  // stuck writing to a full pipe and the parent stuck waiting for it to exit.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal and a non-zero exit both count as no answer, even if some output was read.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // A tool that succeeds without printing anything gives an empty string here, which is still a
  // value and not the none of a failure.
  return out;
}

// The two checks together prove a one-to-one match. Every file must have a row, and the counts
// must be equal, so a row without a file or a name listed twice makes the count differ.
TEST(Fixtures, every_file_of_the_set_is_in_the_table) {
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    ++files;
    const std::string name = entry.path().filename().string();
    bool listed = false;
    // name is a std::string, so this compares characters and not pointers.
    for (const Row& row : rows) listed = listed || name == row.name;
    EXPECT_TRUE(listed) << name;
  }
  EXPECT_EQ(files, std::size(rows));
}

TEST(Fixtures, the_scout_names_each_file_and_tells_text_from_binary) {
  for (const Row& row : rows) {
    const Tip tip = scout(fixtures / row.name);
    EXPECT_EQ(tip.format, row.format) << row.name;
    EXPECT_EQ(tip.kind, row.kind) << row.name;
    // Text is asked first, so a tip with both flags set would count as Text.
    const Class classed = tip.text ? Class::Text : tip.binary ? Class::Binary : Class::Neither;
    EXPECT_EQ(classed, row.classed) << row.name;
    // Every fixture, the empty one included, has to be settled in a single read; a file that sends
    // the scout back for a second window does not fit this table.
    EXPECT_EQ(tip.reading.reads, 1u) << row.name;
    EXPECT_LE(tip.reading.depth, fs::file_size(fixtures / row.name)) << row.name;
  }
}

// These strings pin the order of the fields and which ones are left out: the empty file's reply
// has no format, text, depth or counts. In long.txt the counts cover 65536 bytes while depth is
// 19, so counting characters does not add to depth.
TEST(Fixtures, replies_of_a_few_files_in_full) {
  EXPECT_EQ(tip_json_text(scout(fixtures / "empty")), R"({"reading":{"details":"empty","reads":1}})");
  EXPECT_EQ(tip_json_text(scout(fixtures / "mz.exe")),
            R"({"format":"exe","text":true,"reading":{"details":"signature only","reads":1,"depth":2,)"
            R"("counts":{"nul":0,"control":0,"printable":2,"high":0}}})");
  EXPECT_EQ(tip_json_text(scout(fixtures / "long.txt")),
            R"({"text":true,"reading":{"reads":1,"depth":19,"counts":{"nul":0,"control":0,"printable":65536,"high":0}}})");
}

TEST(Fixtures, file_agrees_on_each_family_but_where_the_note_says_otherwise) {
  if (!run({"file", "--version"})) GTEST_SKIP() << "file is not installed (tools/install-deps installs it)";
  for (const Row& row : rows) {
    if (row.file_says == nullptr) continue;
    // With -b the answer leaves out the path, so a file's own name cannot supply the words
    // searched for.
    const auto said = run({"file", "-b", (fixtures / row.name).string()});
    // ASSERT ends the whole test at the first file without an answer, because the next line
    // dereferences said.
    ASSERT_TRUE(said) << row.name;
    EXPECT_NE(said->find(row.file_says), std::string::npos) << row.name << ": file says " << *said;
  }
}

TEST(Fixtures, ffprobe_agrees_on_each_media_family) {
  if (!run({"ffprobe", "-version"})) GTEST_SKIP() << "ffprobe is not installed (tools/install-deps installs it)";
  for (const Row& row : rows) {
    if (row.ffprobe_says == nullptr) continue;
    // These options print the bare format name, without section lines or a key, and keep messages
    // below errors quiet.
    const auto said = run({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
                           "default=nw=1:nk=1", (fixtures / row.name).string()});
    ASSERT_TRUE(said) << row.name;
    // ffprobe answers some families with one comma-separated list, such as mov,mp4,m4a and more,
    // so the row's word is searched for and not compared whole. For the same reason this test
    // cannot tell mp4 from mov; the scout's own row does that.
    EXPECT_NE(said->find(row.ffprobe_says), std::string::npos) << row.name << ": ffprobe says " << *said;
  }
}

}  // namespace
}  // namespace tarvo::scout
