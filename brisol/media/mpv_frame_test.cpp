#include "brisol/media/mpv_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numeric>

#include "brisol/media/mpv_load.h"
#include "brisol/media/testing/fake_mpv.h"

namespace brisol {
namespace {

using testing::fake_api;
using testing::fake_mpv;
using testing::FakeEvent;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::vector<unsigned char> counting(std::size_t n) {
  std::vector<unsigned char> data(n);
  std::iota(data.begin(), data.end(), static_cast<unsigned char>(0));
  return data;
}

TEST(FrameReply, drops_the_row_padding_of_a_wide_stride) {
  const auto data = counting(24);
  const RawFrame frame{2, 2, 16, data.data(), 24};
  const std::string want =
      bytes({2, 0, 0, 0, 2, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23});
  EXPECT_EQ(frame_reply(frame, PixelOrder::Rgba).value(), want);
}

TEST(FrameReply, turns_bgr0_into_opaque_rgba_in_the_same_copy) {
  const auto data = counting(24);
  const RawFrame frame{2, 2, 16, data.data(), 24};
  const std::string want =
      bytes({2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 0, 255, 6, 5, 4, 255, 18, 17, 16, 255, 22, 21, 20, 255});
  EXPECT_EQ(frame_reply(frame, PixelOrder::Bgr0).value(), want);
}

TEST(FrameReply, writes_width_and_height_little_endian) {
  const auto data = counting(300 * 4 * 2);
  const auto reply = frame_reply(RawFrame{300, 2, 1200, data.data(), data.size()}, PixelOrder::Rgba).value();
  ASSERT_EQ(reply.size(), 8u + 300 * 2 * 4);
  EXPECT_EQ(reply.substr(0, 8), bytes({0x2C, 0x01, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(std::memcmp(reply.data() + 8, data.data(), data.size()), 0);
}

TEST(FrameReply, refuses_sizes_strides_and_data_that_do_not_fit_together) {
  const auto data = counting(64);
  const auto* d = data.data();
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  struct Case {
    RawFrame frame;
    std::string numbers;
  };
  const Case cases[] = {
      {{2, 2, 16, d, 23}, "2 by 2 with a stride of 16 in 23 bytes"},  // one byte short
      {{2, 2, 7, d, 64}, "2 by 2 with a stride of 7 in 64 bytes"},    // stride below 4 x width
      {{2, 2, -8, d, 64}, "2 by 2 with a stride of -8 in 64 bytes"},
      {{0, 2, 8, d, 64}, "0 by 2 with a stride of 8 in 64 bytes"},
      {{2, 0, 8, d, 64}, "2 by 0 with a stride of 8 in 64 bytes"},
      {{-1, 2, 8, d, 64}, "-1 by 2 with a stride of 8 in 64 bytes"},
      {{4294967296, 1, big, d, 64}, "4294967296 by 1 with a stride of 9223372036854775807 in 64 bytes"},
      {{1, 3, big, d, 64}, "1 by 3 with a stride of 9223372036854775807 in 64 bytes"},  // overflows
      {{2, 2, 8, nullptr, 0}, "2 by 2 with a stride of 8 in 0 bytes"},
      {{}, "0 by 0 with a stride of 0 in 0 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_reply(c.frame, PixelOrder::Rgba).error(),
              "screenshot-raw answered a frame of " + c.numbers);
  }
  EXPECT_TRUE(frame_reply(RawFrame{2, 2, 8, d, 16}, PixelOrder::Rgba));  // exactly enough
}

// A frame map as the library builds it.
struct FrameMap {
  std::vector<std::string> keys;
  std::vector<mpv_node> values;
  std::vector<char*> key_pointers;
  mpv_node_list list{};
  mpv_byte_array array{};
  std::vector<unsigned char> data;

  FrameMap(std::int64_t w, std::int64_t h, std::int64_t stride, std::vector<unsigned char> pixels,
           const char* format)
      : data(std::move(pixels)) {
    auto integer = [&](const char* key, std::int64_t v) {
      mpv_node n{};
      n.format = MPV_FORMAT_INT64;
      n.u.int64 = v;
      add(key, n);
    };
    integer("w", w);
    integer("h", h);
    integer("stride", stride);
    if (format != nullptr) {
      mpv_node n{};
      n.format = MPV_FORMAT_STRING;
      n.u.string = const_cast<char*>(format);
      add("format", n);
    }
    array.data = data.data();
    array.size = data.size();
    mpv_node n{};
    n.format = MPV_FORMAT_BYTE_ARRAY;
    n.u.ba = &array;
    add("data", n);
  }
  void add(const char* key, mpv_node value) {
    keys.emplace_back(key);
    values.push_back(value);
  }
  mpv_node node() {
    key_pointers.clear();
    for (auto& k : keys) key_pointers.push_back(k.data());
    list.num = static_cast<int>(values.size());
    list.values = values.data();
    list.keys = key_pointers.data();
    mpv_node n{};
    n.format = MPV_FORMAT_NODE_MAP;
    n.u.list = &list;
    return n;
  }
};

struct FrameAt : ::testing::Test {
  void SetUp() override {
    fake_mpv().reset();
    fake_mpv().events = {{MPV_EVENT_START_FILE}, {MPV_EVENT_FILE_LOADED}, {MPV_EVENT_PLAYBACK_RESTART}};
  }
  std::vector<std::string> options_of_handle_1() {
    std::vector<std::string> out;
    for (const auto& call : fake_mpv().calls_now()) {
      if (call.starts_with("option 1 ")) out.push_back(call.substr(9));
    }
    return out;
  }
};

TEST_F(FrameAt, refuses_a_time_below_zero_before_any_handle) {
  struct Case {
    double at;
    std::string text;
  };
  const Case cases[] = {
      {-1, "-1"}, {-0.5, "-0.5"}, {std::numeric_limits<double>::infinity(), "inf"}, {std::nan(""), "NaN"}};
  for (const Case& c : cases) {
    EXPECT_EQ(frame_at(fake_api(), "a.mkv", c.at, 10).error(),
              "media_frame: expected a time in seconds, zero or more: " + c.text);
  }
  EXPECT_EQ(frame_at(fake_api(), "a.mkv", 1, 0).error(), "expected a deadline in seconds above zero: 0");
  EXPECT_TRUE(fake_mpv().calls_now().empty());
}

TEST_F(FrameAt, sets_the_frame_options_in_order_after_the_base_and_quiet_ones) {
  FrameMap map(2, 1, 8, counting(8), nullptr);
  fake_mpv().command_ret_result = [&](const std::vector<std::string>&, mpv_node* n) {
    *n = map.node();
    return 0;
  };
  ASSERT_TRUE(frame_at(fake_api(), "/films/a.mkv", 0.0000001, 10));
  const std::vector<std::string> want{"demuxer=lavf",
                                      "access-references=no",
                                      "ordered-chapters=no",
                                      "autoload-files=no",
                                      "resume-playback=no",
                                      "config=no",
                                      "load-scripts=no",
                                      "osc=no",
                                      "load-stats-overlay=no",
                                      "load-osd-console=no",
                                      "load-auto-profiles=no",
                                      "input-default-bindings=no",
                                      "input-vo-keyboard=no",
                                      "osd-level=0",
                                      "sub-auto=no",
                                      "cover-art-auto=no",
                                      "audio-display=no",
                                      "ytdl=no",
                                      "demuxer-lavf-o=" + local_only_options()[1].second,
                                      "stream-lavf-o=protocol_whitelist=file",
                                      "aid=no",
                                      "sid=no",
                                      "vo=null",
                                      "pause=yes",
                                      "hwdec=no",
                                      "hr-seek=yes",
                                      "start=0.0000001"};
  EXPECT_EQ(options_of_handle_1(), want);
  const auto calls = fake_mpv().calls_now();
  EXPECT_EQ(calls.back(), "destroy 1");
  EXPECT_EQ(calls[calls.size() - 2], "free node");
}

// A start of "-0" would count from the end of the file.
TEST_F(FrameAt, asks_for_the_first_frame_at_zero_and_at_negative_zero) {
  FrameMap map(1, 1, 4, counting(4), nullptr);
  fake_mpv().command_ret_result = [&](const std::vector<std::string>&, mpv_node* n) {
    *n = map.node();
    return 0;
  };
  ASSERT_TRUE(frame_at(fake_api(), "a.mkv", -0.0, 10));
  EXPECT_EQ(options_of_handle_1().back(), "start=0");
}

TEST_F(FrameAt, asks_again_without_the_format_when_the_library_refuses_rgba) {
  FrameMap map(2, 1, 12, counting(12), "bgr0");
  fake_mpv().command_ret_result = [&](const std::vector<std::string>& args, mpv_node* n) {
    if (args.size() == 3) return static_cast<int>(MPV_ERROR_INVALID_PARAMETER);
    *n = map.node();
    return 0;
  };
  EXPECT_EQ(frame_at(fake_api(), "a.mkv", 1.5, 10).value(),
            bytes({2, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 255, 6, 5, 4, 255}));
  const auto calls = fake_mpv().calls_now();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "command_ret 1 screenshot-raw video rgba"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "command_ret 1 screenshot-raw video"), calls.end());
}

TEST_F(FrameAt, takes_rgba_as_it_comes_when_the_library_accepts_the_format) {
  FrameMap map(1, 2, 8, counting(12), "rgba");
  fake_mpv().command_ret_result = [&](const std::vector<std::string>&, mpv_node* n) {
    *n = map.node();
    return 0;
  };
  EXPECT_EQ(frame_at(fake_api(), "a.mkv", 1, 10).value(),
            bytes({1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 2, 3, 8, 9, 10, 11}));
}

TEST_F(FrameAt, answers_the_grab_failures_and_always_destroys_the_handle) {
  struct Case {
    std::function<int(const std::vector<std::string>&, mpv_node*)> grab;
    std::string failure;
  };
  FrameMap other_format(1, 1, 4, counting(4), "yuv420p");
  FrameMap short_data(2, 2, 16, counting(23), "bgr0");
  const Case cases[] = {
      {[](auto&, mpv_node*) { return static_cast<int>(MPV_ERROR_COMMAND); },
       "screenshot-raw: error running command"},
      {[](auto&, mpv_node* n) {
         n->format = MPV_FORMAT_STRING;
         n->u.string = const_cast<char*>("no");
         return 0;
       },
       "screenshot-raw answered something other than a map"},
      {[&](auto& args, mpv_node* n) {
         if (args.size() == 3) return static_cast<int>(MPV_ERROR_INVALID_PARAMETER);
         *n = other_format.node();
         return 0;
       },
       "screenshot-raw answered pixels in yuv420p, not rgba or bgr0"},
      {[&](auto& args, mpv_node* n) {
         if (args.size() == 3) return static_cast<int>(MPV_ERROR_INVALID_PARAMETER);
         *n = short_data.node();
         return 0;
       },
       "screenshot-raw answered a frame of 2 by 2 with a stride of 16 in 23 bytes"},
  };
  for (const Case& c : cases) {
    SetUp();
    // A grab that finds no frame asks again until the file ends.
    fake_mpv().events.push_back({MPV_EVENT_END_FILE});
    fake_mpv().command_ret_result = c.grab;
    EXPECT_EQ(frame_at(fake_api(), "a.mkv", 0, 10).error(), c.failure);
    EXPECT_EQ(fake_mpv().live_now(), 0u) << c.failure;
  }
}

// The event the load waits for can come before the first frame reaches the
// library's output; the grab then found nothing and the job failed.
TEST_F(FrameAt, asks_for_the_frame_again_until_the_library_shows_it) {
  FrameMap map(1, 1, 4, counting(4), "rgba");
  int grabs = 0;
  fake_mpv().command_ret_result = [&](const std::vector<std::string>&, mpv_node* n) {
    if (++grabs < 3) return static_cast<int>(MPV_ERROR_COMMAND);
    *n = map.node();
    return 0;
  };
  EXPECT_EQ(frame_at(fake_api(), "a.ts", 1.5, 10).value(), bytes({1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3}));
  EXPECT_EQ(grabs, 3);
  EXPECT_EQ(fake_mpv().made_now(), 1);
  EXPECT_EQ(fake_mpv().live_now(), 0u);
}

// A transport stream's seek lands on any packet; when the file ends before
// a keyframe comes, no frame is ever shown. Each new handle seeks four times
// further back, the last from the start of the file.
TEST_F(FrameAt, a_file_that_ends_with_no_frame_is_asked_again_with_the_seek_further_back) {
  struct Case {
    const char* what;
    std::vector<FakeEvent> one_try;
    int good_try;  // the try whose grab finds the frame, 0 for none
    std::vector<std::string> backs;
    std::string answer;
  };
  const std::vector<FakeEvent> ends_after_restart{
      {MPV_EVENT_START_FILE}, {MPV_EVENT_FILE_LOADED}, {MPV_EVENT_PLAYBACK_RESTART}, {MPV_EVENT_END_FILE}};
  const std::vector<FakeEvent> ends_before_restart{
      {MPV_EVENT_START_FILE},
      {MPV_EVENT_FILE_LOADED},
      {MPV_EVENT_END_FILE, MPV_END_FILE_REASON_ERROR, MPV_ERROR_NOTHING_TO_PLAY}};
  const Case cases[] = {
      {"the second try shows it", ends_after_restart, 2, {"", "2"}, "frame"},
      {"no try shows it", ends_after_restart, 0, {"", "2", "8"}, "screenshot-raw: error running command"},
      {"no try plays",
       ends_before_restart,
       0,
       {"", "2", "8"},
       "the media library could not open it: no audio or video data played"},
  };
  for (const Case& c : cases) {
    SetUp();
    fake_mpv().events.clear();
    for (int i = 0; i < 3; ++i)
      fake_mpv().events.insert(fake_mpv().events.end(), c.one_try.begin(), c.one_try.end());
    FrameMap map(1, 1, 4, counting(4), "rgba");
    fake_mpv().command_ret_result = [&](const std::vector<std::string>&, mpv_node* n) {
      if (fake_mpv().made_now() != c.good_try) return static_cast<int>(MPV_ERROR_COMMAND);
      *n = map.node();
      return 0;
    };
    const auto reply = frame_at(fake_api(), "a.ts", 5, 10);
    EXPECT_EQ(reply ? "frame" : reply.error(), c.answer) << c.what;
    std::vector<std::string> backs;
    std::vector<std::string> starts;
    int alive = 0;
    for (const auto& call : fake_mpv().calls_now()) {
      if (call.starts_with("create ")) {
        EXPECT_EQ(alive, 0) << c.what << ": each handle is gone before the next is made";
        ++alive;
        backs.emplace_back();
      }
      if (call.starts_with("destroy ")) --alive;
      if (call.find(" hr-seek-demuxer-offset=") != std::string::npos)
        backs.back() = call.substr(call.find('=') + 1);
      if (call.find(" start=") != std::string::npos) starts.push_back(call.substr(call.find('=') + 1));
    }
    EXPECT_EQ(backs, c.backs) << c.what;
    EXPECT_EQ(starts, std::vector<std::string>(c.backs.size(), "5")) << c.what;
    EXPECT_EQ(fake_mpv().live_now(), 0u) << c.what;
  }
}

TEST_F(FrameAt, keeps_the_last_entry_of_a_key_and_passes_over_other_formats) {
  FrameMap map(9, 9, 99, counting(8), nullptr);
  // Later entries replace earlier ones; a "w" that is not a number is passed over.
  mpv_node w{};
  w.format = MPV_FORMAT_INT64;
  w.u.int64 = 2;
  map.add("w", w);
  mpv_node h = w;
  h.u.int64 = 1;
  map.add("h", h);
  mpv_node stride = w;
  stride.u.int64 = 8;
  map.add("stride", stride);
  mpv_node text{};
  text.format = MPV_FORMAT_STRING;
  text.u.string = const_cast<char*>("5");
  map.add("w", text);
  fake_mpv().command_ret_result = [&](const std::vector<std::string>&, mpv_node* n) {
    *n = map.node();
    return 0;
  };
  EXPECT_EQ(frame_at(fake_api(), "a.mkv", 1, 10).value(),
            bytes({2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace brisol
