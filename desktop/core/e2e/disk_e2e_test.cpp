// The disk commands and the folder search from the real page, through the
// bridge: values, raw bytes, key order as the page sees it, and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// The stream is a temporary, so the bytes are flushed and the file closed before the function
// returns.
void make_file(const fs::path& path, const std::string& bytes = "") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The keys of a command's answer in the order the page receives them.
nlohmann::json keys_of(Session& page, const std::string& name, const nlohmann::json& args,
                       const std::string& pick) {
  // The keys are listed in the page because nlohmann::json sorts an object's keys, which would
  // hide the order being tested. `pick` is a JavaScript expression over the answer `v`, such as
  // "v[0]" for the first entry of a list.
  return page.script("const v = await window.vamu.invoke(" + nlohmann::json(name).dump() + ", " +
                     args.dump() + "); return Object.keys(" + pick + ")");
}

TEST(DiskCommands, answer_the_page_through_the_bridge) {
  Desktop desktop;
  Session page(desktop, {});
  NEED(page);
  const fs::path pictures = desktop.home() / "Pictures";
  make_file(pictures / "a" / "one.jpg", "jpeg bytes");
  // The upper-case ending is deliberate: find_folders must count two files in this folder when
  // asked for ".jpg".
  make_file(pictures / "a" / "two.JPG");
  make_file(pictures / "b" / "three.jpg");
  make_file(pictures / "b" / ".hidden.jpg");
  fs::create_directories(pictures / "b" / "inner");
  // The link points back to its own ancestor, so a search that followed links would go round in
  // circles.
  fs::create_directory_symlink(pictures, pictures / "b" / "loop");
  const std::string text = (desktop.home() / "note.txt").string();

  // 104 and 105 are the bytes of "hi", the start of the text expected below.
  EXPECT_EQ(page.invoke("disk_write", {{"path", text}, {"data", {104, 105}}}),
            (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(page.invoke("disk_append", {{"path", text}, {"text", " th\u00e9re"}}),
            (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  const std::string copy = (desktop.home() / "copy.txt").string();
  EXPECT_EQ(page.invoke("disk_copy", {{"source", text}, {"destination", copy}}),
            (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  // The accented letter is two bytes in UTF-8, so this is 9 bytes for 8 characters; a count of
  // characters would fail the size check.
  const std::string expected = "hi th\xC3\xA9re";
  // The content is compared by its length and its hash rather than as text.
  EXPECT_EQ(
      page.invoke("disk_read", {{"path", copy}}),
      (nlohmann::json{{"ok", true}, {"value", {{"bytes", expected.size()}, {"fnv", fnv1a(expected)}}}}));

  const auto stat = page.invoke("disk_stat", {{"path", (pictures / "a" / "one.jpg").string()}});
  ASSERT_EQ(stat["ok"], true) << stat.dump();
  EXPECT_EQ(stat["value"]["is_file"], true);
  // "jpeg bytes" is 10 bytes long.
  EXPECT_EQ(stat["value"]["size"], 10);
  // The bound holds only for milliseconds since the epoch; the same time in seconds would be about
  // a thousand times smaller and fail.
  EXPECT_GT(stat["value"]["mtime"].get<double>(), 1.6e12);
  EXPECT_EQ(keys_of(page, "disk_stat", {{"path", text}}, "v"),
            nlohmann::json::parse(R"(["is_file","is_dir","is_symlink","size","atime","mtime","birthtime"])"));

  // Folder b counts one file: three.jpg matches, while .hidden.jpg is passed over. The link `loop`
  // is not reported as a folder, although it leads to one.
  const auto peek = page.invoke("disk_peek", {{"path", (pictures / "b").string()}, {"extensions", {".jpg"}}});
  EXPECT_EQ(peek, nlohmann::json::parse(R"({"ok":true,"value":{"files":1,"folders":["inner"]}})"));

  const auto listed = page.invoke("disk_readdir", {{"path", (pictures / "b").string()}});
  ASSERT_EQ(listed["ok"], true) << listed.dump();
  // The map sorts by name, so the test doesn't depend on the order in which the directory is read.
  // Unlike disk_peek, this listing does include the hidden file.
  std::map<std::string, bool> links;
  for (const auto& entry : listed["value"]) links[entry["name"]] = entry["is_symlink"];
  EXPECT_EQ(links, (std::map<std::string, bool>{
                       {".hidden.jpg", false}, {"inner", false}, {"loop", true}, {"three.jpg", false}}));
  EXPECT_EQ(keys_of(page, "disk_readdir", {{"path", (pictures / "b").string()}}, "v[0]"),
            nlohmann::json::parse(R"(["name","is_file","is_dir","is_symlink","size","mtime"])"));

  // `want` counts folders, not files: the two files in a would already meet a want of 2, yet the
  // search goes on to b. It stops there with `done` false, because the wanted number was reached
  // before the tree was finished.
  const auto found = page.invoke("find_folders", {{"from", pictures.string()},
                                                  {"forward", true},
                                                  {"extensions", {".jpg"}},
                                                  {"want", 2},
                                                  {"examine", 1000}});
  ASSERT_EQ(found["ok"], true) << found.dump();
  EXPECT_EQ(found["value"]["folders"], (nlohmann::json{{{"path", (pictures / "a").string()}, {"files", 2}},
                                                       {{"path", (pictures / "b").string()}, {"files", 1}}}));
  EXPECT_EQ(found["value"]["stopped"], (pictures / "b").string());
  EXPECT_EQ(found["value"]["done"], false);
  // Only the shape of the answer matters here, so the search is kept to one folder.
  EXPECT_EQ(keys_of(page, "find_folders",
                    {{"from", pictures.string()},
                     {"forward", false},
                     {"extensions", {".jpg"}},
                     {"want", 1},
                     {"examine", 1}},
                    "v"),
            nlohmann::json::parse(R"(["folders","stopped","done","examined","refused"])"));

  // Opening a FIFO for reading normally blocks until a writer comes, so the command has to refuse
  // it by its type rather than by its name, which ends like a picture's.
  ASSERT_EQ(::mkfifo((desktop.home() / "pipe.jpg").c_str(), 0600), 0);
  EXPECT_EQ(page.invoke("disk_read", {{"path", (desktop.home() / "pipe.jpg").string()}}),
            (nlohmann::json{{"ok", false}, {"error", "disk: not a regular file but a FIFO"}}));
  EXPECT_EQ(page.invoke("disk_readdir", {{"path", (desktop.home() / "missing").string()}}),
            (nlohmann::json{{"ok", false}, {"error", "No such file or directory (os error 2)"}}));
  // 256 is the first value that doesn't fit in a byte. The whole message is compared, so it must
  // name the command, the argument and the offending value.
  EXPECT_EQ(
      page.invoke("disk_write", {{"path", text}, {"data", {256}}}),
      (nlohmann::json{{"ok", false},
                      {"error",
                       "command disk_write: the argument data must be a list of byte values (0 to 255), "
                       "not one of 256"}}));
}

}  // namespace
}  // namespace e2e
