// Short runs of sound frames built in the test: what the media library may
// be trusted to take on its own low-score guess, and what it may not.
#include "tarvo/scout/formats/sound_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarvo::scout {
namespace {

// An MPEG-1 Layer III frame of 128 kbit/s at 44.1 kHz without padding: 417 bytes.
std::string mpeg_frame(std::size_t length = 417, unsigned char rate_bits = 0x90) {
  std::string f = std::string("\xFF\xFB", 2) + static_cast<char>(rate_bits) + '\x64';
  f.resize(length, '\x55');
  return f;
}

// An AC-3 sync frame: the sample rate code in the top two bits of `codes`,
// the frame size code in the rest (0x40: 44.1 kHz, 32 kbit/s, 138 bytes).
std::string ac3_frame(std::size_t length, unsigned char codes = 0x40, unsigned char stream_id = 8) {
  std::string f =
      std::string("\x0B\x77\x29\xC1", 4) + static_cast<char>(codes) + static_cast<char>(stream_id << 3);
  f.resize(length, '\xA5');
  return f;
}

// An E-AC-3 frame of (words + 1) x 2 bytes at 44.1 kHz.
std::string eac3_frame(unsigned words) {
  std::string f = std::string("\x0B\x77", 2) + static_cast<char>(words >> 8) +
                  static_cast<char>(words & 0xFF) + '\x72' + static_cast<char>(16 << 3);
  f.resize((words + 1) * 2, '\xA5');
  return f;
}

Bytes bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

TEST(SoundFrames,
     a_short_file_is_a_run_of_frames_only_when_its_bytes_say_so_from_its_first_frame_to_its_end) {
  const std::string lead(10, '\0');
  const std::string prose = "Hello there, this is only text.\nA second line of words, nothing more.\n";
  struct Case {
    const char* what;
    std::string bytes;
    bool run;
  };
  const Case cases[] = {
      {"one AC-3 frame, the whole file", ac3_frame(138), true},
      {"AC-3 at 48 kHz, 32 kbit/s: 128 bytes a frame", ac3_frame(128, 0x00) + ac3_frame(128, 0x00), true},
      {"AC-3 at 32 kHz, 32 kbit/s: 192 bytes", ac3_frame(192, 0x80), true},
      {"AC-3 at 44.1 kHz, an odd size code takes one word more", ac3_frame(140, 0x41), true},
      {"an MPEG frame 10 bytes in, then one cut short", lead + mpeg_frame() + mpeg_frame().substr(0, 29),
       true},
      {"two MPEG frames and a tail shorter than a header", mpeg_frame() + mpeg_frame() + "ab", true},
      {"an MPEG frame, then bytes that are no frame", lead + mpeg_frame() + std::string(29, 'x'), false},
      {"an MPEG frame, then one of another sample rate", mpeg_frame() + mpeg_frame(384, 0x94), false},
      {"an AC-3 frame one byte short: no frame is whole", ac3_frame(137), false},
      {"an AC-3 frame and bytes that are no frame", ac3_frame(138) + std::string(40, 'x'), false},
      {"E-AC-3 frames of 416 and 418 bytes at 44.1 kHz", eac3_frame(0xCF) + eac3_frame(0xD0), true},
      {"AC-3 after E-AC-3", eac3_frame(0xCF) + ac3_frame(138), false},
      {"a stream identifier past E-AC-3's", ac3_frame(138, 0x40, 17), false},
      {"a frame size code past the table", ac3_frame(138, 0x40 | 38), false},
      {"the first frame past the file's middle", std::string(300, '\0') + ac3_frame(138), false},
      {"text", prose + prose + prose, false},
      {"text that begins as AC-3 does", "\x0Bw" + prose, false},
      {"nothing", "", false},
      {"longer than the scout's tip", ac3_frame(138) + std::string(65536, '\0'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_run_of_sound_frames(bytes_of(c.bytes)), c.run) << c.what;
}

}  // namespace
}  // namespace tarvo::scout
