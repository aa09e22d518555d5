#include "tarvo/inventory/records.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tarvo::inventory {
namespace {

Request sample_request() {
  Request r;
  r.folder = "/home/u/Pictures";
  r.output = "/home/u/inventory \"one\".txt";
  r.options.sha256 = true;
  r.options.indent = true;
  r.options.video = {".mp4", ".mkv"};
  return r;
}

TEST(InventoryRecords, lines_are_compact_json_in_member_order) {
  EXPECT_EQ(request_json(sample_request()),
            R"({"folder":"/home/u/Pictures","output":"/home/u/inventory \"one\".txt","options":{"sha1":false,)"
            R"("sha256":true,"blake3":false,"indent":true,"video":[".mp4",".mkv"],"sandbox":false,"crash":false,)"
            R"("hang":false}})");
  Progress p{3, 10, 123456, 4096, 0, "/home/u/P/a\tb\x01\xc3\xa9.jpg", false};
  EXPECT_EQ(progress_json(p),
            R"({"folders":3,"files":10,"bytes":123456,"size":4096,"read":0,"path":"/home/u/P/a\tb\u0001é.jpg",)"
            R"("stopped":false})");
  EXPECT_EQ(progress_json(Progress{}),
            R"({"folders":0,"files":0,"bytes":0,"size":0,"read":0,"path":"","stopped":false})");
}

TEST(InventoryRecords, records_come_back_from_their_own_lines) {
  const Request r = sample_request();
  EXPECT_EQ(request_from_text(request_json(r) + "\n").value(), r);
  Progress p{18446744073709551615u, 1, 2, 3, 4, "/a/\xe6\x97\xa5\xe6\x9c\xac \"x\"\\y", true};
  EXPECT_EQ(progress_from_text(progress_json(p)).value(), p);
  EXPECT_EQ(progress_from_text(" \t" + progress_json(p) + "\r\n").value(), p);
}

TEST(InventoryRecords, paths_that_are_not_utf8_come_back_as_their_own_bytes) {
  Request r = sample_request();
  r.folder = "/home/u/dir_\xff\xfe";
  r.output = "/home/u/inventory \xe9\xed\xb2\x80.txt";
  const std::string line = request_json(r);
  EXPECT_NE(line.find(R"("folder":"/home/u/dir_\udcff\udcfe")"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("output":"/home/u/inventory \udce9\udced\udcb2\udc80.txt")"), std::string::npos)
      << line;
  EXPECT_EQ(request_from_text(line + "\n").value(), r);
  Progress p{1, 2, 3, 4, 5, "/a/bad\xff.bin", false};
  EXPECT_EQ(progress_json(p), R"({"folders":1,"files":2,"bytes":3,"size":4,"read":5,)"
                              R"("path":"/a/bad\udcff.bin","stopped":false})");
  EXPECT_EQ(progress_from_text(progress_json(p)).value(), p);
  // Escapes that stand for no byte stay refused.
  EXPECT_EQ(progress_from_text(R"([1,2,3,4,5,"\udc7f",true])").error(),
            "lone trailing surrogate in hex escape at line 1 column 18");
  EXPECT_EQ(progress_from_text(R"([1,2,3,4,5,"\ud800",true])").error(),
            "lone leading surrogate in hex escape at line 1 column 18");
}

TEST(InventoryRecords, arrays_are_read_by_position) {
  const auto six = options_from_text(R"([true,false,true,false,[".avi"],true])");
  ASSERT_TRUE(six) << six.error();
  EXPECT_TRUE(six->sha1 && six->blake3 && six->sandbox && !six->crash && !six->hang);
  EXPECT_EQ(six->video, std::vector<std::string>{".avi"});
  EXPECT_TRUE(options_from_text(R"([true,false,true,false,[],true,true])").value().crash);
  EXPECT_TRUE(options_from_text(R"([true,false,true,false,[],true,false,true])").value().hang);
  const auto request = request_from_text(R"(["/f","/o",[false,false,false,false,[],false]])");
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->output, "/o");
  EXPECT_EQ(progress_from_text(R"([1,2,3,4,5,"p",true])").value(), (Progress{1, 2, 3, 4, 5, "p", true}));
}

TEST(InventoryRecords, bad_lines_answer_the_readers_messages) {
  const std::string options = R"({"sha1":false,"sha256":false,"blake3":false,"indent":false,"video":[],"sandbox":false})";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case requests[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"folder":"/f","output":"/o"})", "missing field `options` at line 1 column 29"},
      {R"({"folder":"/f","folder":"/f","output":"/o","options":)" + options + "}",
       "duplicate field `folder` at line 1 column 23"},
      {R"({"folder":"/f","output":"/o","options":)" + options + "} {}", "trailing characters at line 1 column 128"},
      {R"(["/f","/o"])", "invalid length 2, expected struct Request with 3 elements at line 1 column 11"},
      {"7", "invalid type: integer `7`, expected struct Request at line 1 column 1"},
      {R"("x")", "invalid type: string \"x\", expected struct Request at line 1 column 3"},
      {R"({"folder":1})", "invalid type: integer `1`, expected a string at line 1 column 11"},
      {R"({"folder":"/f","output":"/o","options":{"sha1":1}})",
       "invalid type: integer `1`, expected a boolean at line 1 column 48"},
      {R"({"folder":"/f","output":"/o","options":{"video":".mp4"}})",
       "invalid type: string \".mp4\", expected a sequence at line 1 column 54"},
      {R"({"folder":"/f","output":"/o","options":{"video":[1]}})",
       "invalid type: integer `1`, expected a string at line 1 column 50"},
      {R"({"folder":"/f","output":"/o","options":[true,true,true,true,[]]})",
       "invalid length 5, expected struct Options with 8 elements at line 1 column 63"},
      {R"({"folder":"/f",)", "EOF while parsing an object at line 1 column 15"},
      {"{\"folder\":\"/f\n", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\n\n  {\"folder\" 1}", "expected `:` at line 3 column 12"},
      {"{\"folder\":\"\xff\"}", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : requests) {
    const auto read = request_from_text(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.message) << c.text;
  }
  const Case progress[] = {
      {R"({"folders":-1,"files":0,"bytes":0,"size":0,"read":0,"path":"","stopped":false})",
       "invalid value: integer `-1`, expected u64 at line 1 column 13"},
      {R"({"folders":1.5,"files":0,"bytes":0,"size":0,"read":0,"path":"","stopped":false})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 14"},
      {R"({"folders":18446744073709551616,"files":0,"bytes":0,"size":0,"read":0,"path":"","stopped":false})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 31"},
      {R"([1,2,3,4,5,"p"])", "invalid length 6, expected struct Progress with 7 elements at line 1 column 15"},
      {R"([1,2,3,4,5,"p",false,8])", "trailing characters at line 1 column 21"},
      {"Fontconfig error: cannot load default config file", "expected value at line 1 column 1"},
  };
  for (const auto& c : progress) {
    const auto read = progress_from_text(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.message) << c.text;
  }
}

TEST(InventoryRecords, unknown_keys_are_skipped_and_the_test_switches_default_to_off) {
  const auto read = request_from_text(
      R"({"extra":{"a":[1,2.5e3,null,true,{"b":"\u00e9\ud83d\ude00"}]},"options":{"dated":true,"sha1":true,)"
      R"("sha256":false,"blake3":false,"indent":false,"video":[],"sandbox":false},"output":"/o","folder":"/f"})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->options.sha1);
  EXPECT_FALSE(read->options.crash);
  EXPECT_FALSE(read->options.hang);
  EXPECT_FALSE(request_from_text(R"({"extra":[1,],"folder":"/f"})"));
  EXPECT_FALSE(request_from_text(R"({"extra":tru,"folder":"/f"})"));
}

TEST(InventoryRecords, the_pages_options_value_is_read_with_the_same_rules) {
  using nlohmann::json;
  const json six = {{"sha1", false}, {"sha256", true},  {"blake3", false}, {"indent", true},
                    {"video", {".mp4"}}, {"sandbox", false}, {"dated", 3}};
  const auto read = options_from_value(six);
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->sha256 && read->indent && !read->crash && !read->hang);
  struct Case {
    json value;
    std::string message;
  };
  const Case cases[] = {
      {json::object(), "missing field `sha1`"},
      {json{{"sha1", true}, {"sha256", true}, {"blake3", true}, {"video", json::array()}}, "missing field `indent`"},
      {json::array({true, true, true, true, json::array()}), "invalid length 5, expected struct Options with 8 elements"},
      {json::array({true, true, true, true, json::array(), true, true, true, true}),
       "invalid length 9, expected fewer elements in array"},
      {json("x"), "invalid type: string \"x\", expected struct Options"},
      {json::array({true, true, true, 1, json::array(), true}), "invalid type: integer `1`, expected a boolean"},
      {json::array({true, true, true, true, json::array({2.5}), true}),
       "invalid type: floating point `2.5`, expected a string"},
  };
  for (const auto& c : cases) {
    const auto bad = options_from_value(c.value);
    ASSERT_FALSE(bad) << c.value.dump();
    EXPECT_EQ(bad.error(), c.message) << c.value.dump();
  }
  EXPECT_TRUE(options_from_value(json::array({true, true, true, true, json::array(), true, false, true})).value().hang);
}

TEST(InventoryRecords, a_snapshot_starts_empty_and_follows_the_shared_state) {
  auto progress = make_shared_progress();
  EXPECT_EQ(progress_snapshot(*progress), Progress{});
  progress->folders += 2;
  progress->files += 1;
  progress->bytes += 10;
  progress->size = 7;
  progress->set_path("/a/b");
  progress->stop();
  EXPECT_EQ(progress_snapshot(*progress), (Progress{2, 1, 10, 7, 0, "/a/b", true}));
}

TEST(InventoryRecords, the_reporter_gets_a_snapshot) {
  std::vector<Progress> seen;
  auto progress = make_shared_progress([&](const Progress& p) { seen.push_back(p); });
  progress->set_path("/x");
  progress->report();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/x");
  make_shared_progress()->report();  // no reporter: nothing to call
}

TEST(InventoryRecords, print_progress_writes_one_line_or_the_systems_error) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ASSERT_TRUE(print_progress(pipe_ends[1], Progress{1, 2, 3, 4, 5, "p", false}));
  ::close(pipe_ends[1]);
  char buffer[256];
  const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
  ::close(pipe_ends[0]);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
            "{\"folders\":1,\"files\":2,\"bytes\":3,\"size\":4,\"read\":5,\"path\":\"p\",\"stopped\":false}\n");
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full >= 0) {
    const auto failed = print_progress(full, Progress{});
    ::close(full);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "No space left on device (os error 28)");
  }
}

}  // namespace
}  // namespace tarvo::inventory
