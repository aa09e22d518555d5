// The disk commands and the folder search as the page calls them: through
// the real command table, on the blocking pool, answering JSON texts whose
// keys keep their order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"
#include "plim/json_read.h"
#include "plim/json_text.h"
#include "tarvo/listing/folder_search.h"
#include "tarvo/listing/test_tree.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;
using tarvo::testing::TempTree;

std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

void set_mtime(const std::string& path, std::int64_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct DiskCommands : ::testing::Test {
  App app;
  BlockingPool pool;
  CommandTable table{all_command_rows()};
  Dispatcher dispatcher{table, app, pool};
  TempTree tree;

  Answer call(const std::string& name, const nlohmann::json& args) {
    std::promise<Answer> answered;
    auto future = answered.get_future();
    EXPECT_TRUE(dispatcher.invoke(
        {name, plim::json_dump(args), "window-1", [&](Answer a) { answered.set_value(std::move(a)); }}))
        << name;
    EXPECT_EQ(future.wait_for(60s), std::future_status::ready) << name;
    return future.get();
  }
};

TEST_F(DiskCommands, write_read_append_and_copy_round_trip_through_the_table) {
  const std::string path = tree.path("settings.toml");
  Answer a = call("disk_write", {{"path", path}, {"data", {0, 97, 255}}});
  EXPECT_EQ(a.kind, Answer::Kind::Json);
  EXPECT_EQ(a.body, "null");
  a = call("disk_read", {{"path", path}});
  EXPECT_EQ(a.kind, Answer::Kind::Raw);
  EXPECT_EQ(a.body, std::string("\0a\xFF", 3));

  a = call("disk_append", {{"path", path}, {"text", "z\xC3\xA9"}});
  EXPECT_EQ(a.body, "null");
  a = call("disk_copy", {{"source", path}, {"destination", tree.path("copy")}});
  EXPECT_EQ(a.body, "null");
  a = call("disk_read", {{"path", tree.path("copy")}});
  EXPECT_EQ(a.body, std::string("\0a\xFFz\xC3\xA9", 6));

  a = call("disk_write", {{"path", path}, {"data", nlohmann::json::array()}});
  EXPECT_EQ(call("disk_read", {{"path", path}}).body, "");
}

// A file system of its own, 64 KiB, mounted for one test and gone after it.
struct SmallDisk {
  std::string folder;
  std::string refused;  // why it could not be mounted
  explicit SmallDisk(std::string where) : folder(std::move(where)) {
    ::mkdir(folder.c_str(), 0700);
    if (::mount("vamu-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
      refused = std::string("cannot mount a small file system here: ") + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (refused.empty()) ::umount2(folder.c_str(), MNT_DETACH);
  }
  // Fills what is left with one file; answers its path.
  std::string fill() const {
    const std::string filler = folder + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    return filler;
  }
};

TEST_F(DiskCommands, a_write_that_does_not_fit_leaves_the_old_file_whole_and_says_why) {
  SmallDisk disk(tree.path("disk"));
  if (!disk.refused.empty()) GTEST_SKIP() << disk.refused;
  const std::string settings = disk.folder + "/vamu.toml";
  const std::string old_text = "[appearance]\nmode = \"dark\"\n";
  ASSERT_EQ(
      call("disk_write", {{"path", settings}, {"data", std::vector<int>(old_text.begin(), old_text.end())}})
          .body,
      "null");
  const std::string filler = disk.fill();

  // Far more than is left: a plain write would have emptied the file and
  // stopped part way through the new text.
  const std::string new_text(16 * 1024, '#');
  const Answer a =
      call("disk_write", {{"path", settings}, {"data", std::vector<int>(new_text.begin(), new_text.end())}});
  EXPECT_EQ(a.kind, Answer::Kind::Failure);
  EXPECT_EQ(a.body, "No space left on device (os error 28)");
  EXPECT_EQ(call("disk_read", {{"path", settings}}).body, old_text);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "vamu.toml"})) << "no temporary file is left";

  // Once there is room, the same write replaces it whole.
  ::unlink(filler.c_str());
  EXPECT_EQ(
      call("disk_write", {{"path", settings}, {"data", std::vector<int>(new_text.begin(), new_text.end())}})
          .body,
      "null");
  EXPECT_EQ(call("disk_read", {{"path", settings}}).body, new_text);
}

TEST_F(DiskCommands, records_keep_their_keys_in_order) {
  const std::string file = tree.file("d/a.jpg", "abc");
  tree.folder("d/sub");
  tree.file("d/.hidden.jpg");
  set_mtime(file, 1700000000, 123999999);
  set_mtime(tree.path("d/sub"), -5, 0);

  Answer a = call("disk_stat", {{"path", file}});
  ASSERT_EQ(a.kind, Answer::Kind::Json) << a.body;
  EXPECT_EQ(
      a.body.substr(0, a.body.find(",\"birthtime\":")),
      R"({"is_file":true,"is_dir":false,"is_symlink":false,"size":3,"atime":1700000000123,"mtime":1700000000123)");

  // A link says where it leads, last; one that leads nowhere does not.
  const std::string link = tree.link("d/link.jpg", "a.jpg");
  a = call("disk_stat", {{"path", link}});
  EXPECT_TRUE(a.body.starts_with(R"({"is_file":false,"is_dir":false,"is_symlink":true,"size":5,)")) << a.body;
  EXPECT_TRUE(a.body.ends_with(",\"target\":" + quoted(std::filesystem::canonical(file).string()) + "}"))
      << a.body;
  a = call("disk_stat", {{"path", tree.link("d/gone.jpg", "missing.jpg")}});
  EXPECT_TRUE(a.body.ends_with("}") && a.body.find("target") == std::string::npos) << a.body;

  a = call("disk_peek", {{"path", tree.path("d")}, {"extensions", {".jpg"}}});
  EXPECT_EQ(a.body, R"({"files":1,"folders":["sub"]})");

  tree.file("e/one.JPG", "12345");
  set_mtime(tree.path("e/one.JPG"), 1, 2000000);
  a = call("disk_readdir", {{"path", tree.path("e")}});
  EXPECT_EQ(a.body,
            R"([{"name":"one.JPG","is_file":true,"is_dir":false,"is_symlink":false,"size":5,"mtime":1002}])");
  tree.folder("empty");
  EXPECT_EQ(call("disk_readdir", {{"path", tree.path("empty")}}).body, "[]");

  tree.file(std::string("f/x\xFF\"y"));
  a = call("disk_readdir", {{"path", tree.path("f")}});
  EXPECT_TRUE(a.body.starts_with("[{\"name\":\"x\\udcff\\\"y\",")) << a.body;
}

TEST_F(DiskCommands, failures_answer_the_systems_text_alone) {
  tree.file("plain", "x");
  struct Case {
    std::string name;
    nlohmann::json args;
    std::string failure;
  };
  const std::string missing = tree.path("missing");
  const Case cases[] = {
      {"disk_read", {{"path", missing}}, "No such file or directory (os error 2)"},
      {"disk_stat", {{"path", missing}}, "No such file or directory (os error 2)"},
      {"disk_readdir", {{"path", missing}}, "No such file or directory (os error 2)"},
      {"disk_readdir", {{"path", tree.path("plain")}}, "Not a directory (os error 20)"},
      {"disk_readdir", {{"path", ""}}, "No such file or directory (os error 2)"},
      {"disk_peek",
       {{"path", tree.path("plain")}, {"extensions", {".jpg"}}},
       "Not a directory (os error 20)"},
      {"disk_copy",
       {{"source", missing}, {"destination", tree.path("x")}},
       "No such file or directory (os error 2)"},
      {"disk_append",
       {{"path", tree.path("missing/x")}, {"text", "t"}},
       "No such file or directory (os error 2)"},
      {"disk_write",
       {{"path", tree.path("plain")}, {"data", {256}}},
       "command disk_write: the argument data must be a list of byte values (0 to 255), not one of 256"},
      {"disk_copy", {{"source", missing}}, "command disk_copy: the argument destination is missing"},
      {"disk_peek",
       {{"path", missing}, {"extensions", ".jpg"}},
       "command disk_peek: the argument extensions must be a list of texts, not \".jpg\""},
  };
  for (const Case& c : cases) {
    Answer a = call(c.name, c.args);
    EXPECT_EQ(a.kind, Answer::Kind::Failure) << c.name << c.args;
    EXPECT_EQ(a.body, c.failure) << c.name << c.args;
  }
  EXPECT_EQ(call("disk_read", {{"path", tree.path("plain")}}).body, "x") << "a refused write changed nothing";
}

TEST_F(DiskCommands, find_folders_answers_one_page_and_where_it_stopped) {
  tree.file("a/p.jpg");
  tree.file("a/q.JPG");
  tree.file("b/p.jpg");
  tree.file("c/p.jpg");
  const std::uint32_t above = static_cast<std::uint32_t>(tarvo::path_ancestors(tree.root()).size());
  const std::string root = tree.root();
  Answer a =
      call("find_folders",
           {{"from", root}, {"forward", true}, {"extensions", {".jpg"}}, {"want", 2}, {"examine", 1000}});
  EXPECT_EQ(a.body, "{\"folders\":[{\"path\":" + quoted(root + "/a") + ",\"files\":2},{\"path\":" +
                        quoted(root + "/b") + ",\"files\":1}],\"stopped\":" + quoted(root + "/b") +
                        ",\"done\":false,\"examined\":" + std::to_string(above + 3) + ",\"refused\":0}");
  a = call(
      "find_folders",
      {{"from", root + "/c"}, {"forward", false}, {"extensions", {".jpg"}}, {"want", 1}, {"examine", 1000}});
  EXPECT_EQ(a.body, "{\"folders\":[{\"path\":" + quoted(root + "/b") +
                        ",\"files\":1}],\"stopped\":" + quoted(root + "/b") +
                        ",\"done\":false,\"examined\":" + std::to_string(above + 2) + ",\"refused\":0}");
  a = call("find_folders",
           {{"from", ""}, {"forward", true}, {"extensions", {".jpg"}}, {"want", 1}, {"examine", 1}});
  EXPECT_EQ(a.body, R"({"folders":[],"stopped":"","done":true,"examined":1,"refused":1})");
  a = call("find_folders", {{"from", "/"},
                            {"forward", false},
                            {"extensions", nlohmann::json::array()},
                            {"want", 1},
                            {"examine", 1}});
  EXPECT_EQ(a.body, R"({"folders":[],"stopped":"","done":true,"examined":0,"refused":0})");
}

// The page takes the names from the answers' JSON and hands them back in its
// arguments' JSON: a name that is not UTF-8 must survive both.
TEST_F(DiskCommands, a_name_that_is_not_utf8_leads_from_every_answer_back_to_its_file) {
  tree.file("odd/caf\xE9.png", "pixels");
  tree.file("odd/dir_\xFF\xFE/in.jpg", "x");
  tree.file("odd/dir_\xFF\xFE/\xED\xB2\x80.jpg", "y");
  const std::string odd = tree.path("odd");
  const auto answered = [](const Answer& a) {
    EXPECT_EQ(a.kind, Answer::Kind::Json) << a.body;
    return plim::read_json(a.body).value_or(nlohmann::json());
  };

  const nlohmann::json entries = answered(call("disk_readdir", {{"path", odd}}));
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry["name"]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"caf\xE9.png", "dir_\xFF\xFE"}));
  EXPECT_EQ(call("disk_read", {{"path", odd + "/" + names[0]}}).body, "pixels");
  EXPECT_EQ(answered(call("disk_stat", {{"path", odd + "/" + names[1]}}))["is_dir"], true);

  const nlohmann::json peek = answered(call("disk_peek", {{"path", odd}, {"extensions", {".png"}}}));
  EXPECT_EQ(peek, (nlohmann::json{{"files", 1}, {"folders", {"dir_\xFF\xFE"}}}));

  // One folder wanted: the search goes on past the tree into whatever follows
  // it on the disk, which other programs fill.
  const nlohmann::json found = answered(
      call("find_folders",
           {{"from", odd}, {"forward", true}, {"extensions", {".jpg"}}, {"want", 1}, {"examine", 1000}}));
  ASSERT_EQ(found["folders"].size(), 1u) << found.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  EXPECT_EQ(found["refused"], 0) << "the folder is listed under its own name";
  const std::string inner = found["folders"][0]["path"];
  EXPECT_EQ(inner, odd + "/dir_\xFF\xFE");
  const nlohmann::json inside = answered(call("disk_readdir", {{"path", inner}}));
  ASSERT_EQ(inside.size(), 2u);
  for (const auto& entry : inside) {
    EXPECT_EQ(call("disk_read", {{"path", inner + "/" + entry["name"].get<std::string>()}}).kind,
              Answer::Kind::Raw)
        << "the bytes ED B2 80 come back as themselves";
  }
}

}  // namespace
}  // namespace desktop
