// A page taken over once ran programs through its player ("run"), had it
// fetch web addresses (loadfile of http://) and gave it any option. Only the
// audio view's own options and commands pass now.
#include "desktop/core/windows/player_calls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "brisol/media/mpv_text.h"
#include "tarvo/listing/test_tree.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

TEST(PlayerCalls, the_audio_views_own_options_pass) {
  const brisol::OptionPairs with_window{{"audio-fallback-to-null", "yes"},
                                        {"keepaspect", "no"},
                                        {"audio-display", "no"},
                                        {"keep-open", "yes"},
                                        {"hwdec", "auto-safe"},
                                        {"vid", "auto"},
                                        {"wid", "73400321"}};
  EXPECT_TRUE(admit_page_options(with_window));
  EXPECT_TRUE(admit_page_options({{"vid", "no"}}));
  EXPECT_TRUE(admit_page_options({}));
}

TEST(PlayerCalls, any_other_option_or_value_is_refused_by_name_and_value) {
  const std::pair<std::string, std::string> refused[] = {
      {"ytdl", "yes"},  // the web-video helper, a program of its own
      {"ytdl", "no"},   // the core sets it itself
      {"demuxer-lavf-o", "protocol_whitelist=file,http,tcp"},
      {"stream-lavf-o", "protocol_whitelist=http"},
      {"access-references", "yes"},
      {"scripts", "/tmp/evil.lua"},
      {"script-opts", "x=y"},
      {"include", "/tmp/evil.conf"},
      {"config", "yes"},
      {"input-ipc-server", "/tmp/socket"},
      {"stream-record", "/home/me/.bashrc"},
      {"log-file", "/home/me/.profile"},
      {"dump-stats", "/tmp/x"},
      {"vo", "null"},
      {"loop-file", "inf"},
      {"hwdec", "vaapi"},  // a known name, a value the view never sends
      {"keep-open", "always"},
      {"wid", "0x2a; run"},  // a window handle is decimal digits
      {"wid", ""},
      {"vid", "auto\n"},
      {"", ""},
  };
  for (const auto& [name, value] : refused) {
    const auto admitted = admit_page_options({{"vid", "no"}, {name, value}});
    ASSERT_FALSE(admitted) << name << "=" << value;
    EXPECT_EQ(admitted.error(), "media_start: " + brisol::quoted_text(name + "=" + value) +
                                    " is not an option the player takes");
  }
  EXPECT_EQ(admit_page_options({{"ytdl", "yes"}}).error(),
            R"(media_start: "ytdl=yes" is not an option the player takes)");
}

struct Files : ::testing::Test {
  fs::path folder = fs::path(::testing::TempDir()) / ("player-calls-" + std::to_string(::getpid()));
  fs::path sound = folder / "a tone.wav";
  void SetUp() override {
    fs::create_directories(folder);
    std::ofstream(sound) << "RIFF";
  }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(Files, the_audio_views_own_commands_pass) {
  const std::vector<std::string> admitted[] = {
      {"loadfile", sound.string()},
      {"set", "pause", "no"},
      {"set", "pause", "yes"},
      {"set", "video-aspect-method", "container"},
      {"set", "video-aspect-method", "ignore"},
      {"cycle", "pause"},
      {"stop"},
  };
  for (const auto& args : admitted) EXPECT_TRUE(admit_page_command(args)) << args.front();
  fs::create_symlink(sound, folder / "link.wav");
  EXPECT_TRUE(admit_page_command({"loadfile", (folder / "link.wav").string()}));
}

TEST_F(Files, a_file_is_given_to_the_library_by_its_absolute_path_and_other_commands_as_sent) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(admit_page_command({"loadfile", sound.string()}), (Args{"loadfile", sound.string()}));
  // A file named on the command line comes relative to the working folder.
  const fs::path relative = fs::relative(sound, fs::current_path());
  ASSERT_TRUE(relative.is_relative()) << relative;
  EXPECT_EQ(admit_page_command({"loadfile", relative.string()}),
            (Args{"loadfile", fs::absolute(relative).string()}));
  // Names the library reads as another source (standard input, a file
  // descriptor) reach it as the files they name here.
  std::ofstream(folder / "-") << "RIFF";
  std::ofstream(folder / "@0") << "RIFF";
  const fs::path working = fs::current_path();
  fs::current_path(folder);
  const auto dash = admit_page_command({"loadfile", "-"});
  const auto at = admit_page_command({"loadfile", "@0"});
  fs::current_path(working);
  EXPECT_EQ(dash, (Args{"loadfile", (folder / "-").string()}));
  EXPECT_EQ(at, (Args{"loadfile", (folder / "@0").string()}));
  EXPECT_EQ(admit_page_command({"set", "pause", "no"}), (Args{"set", "pause", "no"}));
  EXPECT_EQ(admit_page_command({"stop"}), (Args{"stop"}));
}

TEST_F(Files, any_other_command_is_refused_before_the_library_sees_it) {
  struct Case {
    std::vector<std::string> args;
    std::string failure;
  };
  const std::string not_taken = " is not a command the player takes";
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_symlink(folder / "pipe", folder / "to-pipe.srt");
  ASSERT_TRUE(tarvo::testing::make_socket_file((folder / "socket").string()));
  const Case cases[] = {
      {{"run", "/bin/sh", "-c", "touch /tmp/x"}, R"(media_send: "run /bin/sh -c touch /tmp/x")" + not_taken},
      {{"subprocess", "/bin/sh"}, R"(media_send: "subprocess /bin/sh")" + not_taken},
      {{"load-script", "/tmp/a.lua"}, R"(media_send: "load-script /tmp/a.lua")" + not_taken},
      {{"set", "ytdl", "yes"}, R"(media_send: "set ytdl yes")" + not_taken},
      {{"set", "stream-lavf-o", "protocol_whitelist=http"},
       R"(media_send: "set stream-lavf-o protocol_whitelist=http")" + not_taken},
      {{"set", "pause", "maybe"}, R"(media_send: "set pause maybe")" + not_taken},
      {{"set", "pause"}, R"(media_send: "set pause")" + not_taken},
      {{"change-list", "stream-lavf-o", "set", "x"},
       R"(media_send: "change-list stream-lavf-o set x")" + not_taken},
      {{"cycle", "mute"}, R"(media_send: "cycle mute")" + not_taken},
      {{"stop", "keep-playlist"}, R"(media_send: "stop keep-playlist")" + not_taken},
      {{"quit"}, R"(media_send: "quit")" + not_taken},
      {{"Stop"}, R"(media_send: "Stop")" + not_taken},
      {{}, "media_send: the empty command is not a command the player takes"},
      // loadfile's flags and per-file options
      {{"loadfile", sound.string(), "replace", "stream-lavf-o=protocol_whitelist=http"},
       "media_send: " +
           brisol::quoted_text("loadfile " + sound.string() +
                               " replace stream-lavf-o=protocol_whitelist=http") +
           not_taken},
      {{"loadfile", sound.string(), "append"},
       "media_send: " + brisol::quoted_text("loadfile " + sound.string() + " append") + not_taken},
      {{"loadfile"}, R"(media_send: "loadfile")" + not_taken},
      // sources the library knows by a prefix
      {{"loadfile", "http://127.0.0.1:8080/a.mp3"},
       R"(media_send: loadfile takes the path of a local file, not "http://127.0.0.1:8080/a.mp3")"},
      {{"loadfile", "file:///etc/passwd"},
       R"(media_send: loadfile takes the path of a local file, not "file:///etc/passwd")"},
      {{"loadfile", "memory://data"},
       R"(media_send: loadfile takes the path of a local file, not "memory://data")"},
      {{"loadfile", "edl://%3%/a;"},
       R"(media_send: loadfile takes the path of a local file, not "edl://%3%/a;")"},
      {{"loadfile", "av://lavfi:sine"},
       R"(media_send: loadfile takes the path of a local file, not "av://lavfi:sine")"},
      {{"loadfile", "lavf://x"}, R"(media_send: loadfile takes the path of a local file, not "lavf://x")"},
      {{"loadfile", "fd://0"}, R"(media_send: loadfile takes the path of a local file, not "fd://0")"},
      {{"loadfile", "@a"}, R"(media_send: there is no file to load at "@a")"},
      {{"loadfile", "-"}, R"(media_send: there is no file to load at "-")"},
      {{"loadfile", "~/a.mp3"}, R"(media_send: there is no file to load at "~/a.mp3")"},
      {{"loadfile", "a tone.wav"}, R"(media_send: there is no file to load at "a tone.wav")"},
      {{"loadfile", ""}, R"(media_send: loadfile takes the path of a local file, not "")"},
      // what is no file: a folder plays as a playlist, a device or a pipe never ends
      {{"loadfile", folder.string()},
       "media_send: loadfile takes a file, not the folder " + brisol::quoted_text(folder.string())},
      {{"loadfile", "/dev/zero"},
       R"(media_send: loadfile takes a regular file, not the character device "/dev/zero")"},
      {{"loadfile", (folder / "pipe").string()},
       "media_send: loadfile takes a regular file, not the FIFO " +
           brisol::quoted_text((folder / "pipe").string())},
      {{"loadfile", (folder / "to-pipe.srt").string()},
       "media_send: loadfile takes a regular file, not the FIFO " +
           brisol::quoted_text((folder / "to-pipe.srt").string())},
      {{"loadfile", (folder / "socket").string()},
       "media_send: loadfile takes a regular file, not the socket " +
           brisol::quoted_text((folder / "socket").string())},
      {{"loadfile", (folder / "gone.wav").string()},
       "media_send: there is no file to load at " + brisol::quoted_text((folder / "gone.wav").string())},
  };
  for (const Case& c : cases) {
    const auto admitted = admit_page_command(c.args);
    ASSERT_FALSE(admitted) << c.failure;
    EXPECT_EQ(admitted.error(), c.failure);
  }
}

// One AC-3 frame was refused as unrecognised: the library asks more of a
// probe than one frame gives. Its own bytes let the library take its guess;
// a text under the same name does not.
TEST_F(Files, a_short_run_of_sound_frames_loads_with_the_librarys_own_guess_and_a_text_as_any_file) {
  using Args = std::vector<std::string>;
  std::string frame = std::string("\x0B\x77\x29\xC1\x40\x40", 6);
  frame.resize(138, '\xA5');
  std::ofstream(folder / "one.ac3", std::ios::binary) << frame;
  std::ofstream(folder / "text.ac3") << "Only words here, and a second line of them.\n";
  EXPECT_EQ(admit_page_command({"loadfile", (folder / "one.ac3").string()}),
            (Args{"loadfile", (folder / "one.ac3").string(), "replace", "demuxer-lavf-probescore=1"}));
  EXPECT_EQ(admit_page_command({"loadfile", (folder / "text.ac3").string()}),
            (Args{"loadfile", (folder / "text.ac3").string()}));
}

TEST(PlayerCalls, the_core_keeps_local_files_local_with_options_the_page_cannot_give) {
  // FFmpeg's demuxers alone (no playlist, edit list, cue sheet, archive or
  // image sequence of the library's own), no references, ordered chapters,
  // files beside the file or resumed playback, then what the short-lived
  // handles get to keep a file local (the demuxers' list kept in one place).
  brisol::OptionPairs want{{"demuxer", "lavf"},
                           {"access-references", "no"},
                           {"ordered-chapters", "no"},
                           {"autoload-files", "no"},
                           {"resume-playback", "no"}};
  want.insert(want.end(), brisol::local_only_options().begin(), brisol::local_only_options().end());
  EXPECT_EQ(player_local_only_options(), want);
  for (const auto& [name, value] : want) {
    EXPECT_FALSE(admit_page_options({{name, value}})) << name;
    EXPECT_FALSE(admit_page_command({"set", name, value})) << name;
  }
}

}  // namespace
}  // namespace desktop
