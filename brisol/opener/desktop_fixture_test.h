#pragma once
// A desktop of the tests' own for GIO: XDG folders under a scratch folder
// with two made-up content types, the programs that open them and a handler
// for folders, each program a script that records what it was given. GLib
// reads the XDG variables once per process, so the first call sets them for
// the whole test process, before anything asks GLib. Not part of the library.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace brisol::testing {

struct TestDesktop {
  std::filesystem::path root;
  std::filesystem::path viewer;  // opens *.vamuview (the default in mimeapps.list)
  std::filesystem::path lister;  // lists *.vamulist among its types, no default set
  std::filesystem::path folders; // opens inode/directory

  // What a program recorded: its argument (GIO hands a local file over as
  // its path), once it has run.
  static std::optional<std::string> recorded(const std::filesystem::path& program,
                                             std::chrono::seconds patience = std::chrono::seconds(20)) {
    const auto record = program.string() + ".got";
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < give_up) {
      std::ifstream in(record);
      std::string line;
      if (in && std::getline(in, line)) {
        std::filesystem::remove(record);
        return line;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
};

inline const TestDesktop& test_desktop() {
  static const TestDesktop desktop = [] {
    namespace fs = std::filesystem;
    TestDesktop d;
    std::string pattern = (fs::temp_directory_path() / "vamu-desktop-XXXXXX").string();
    d.root = ::mkdtemp(pattern.data());
    static std::filesystem::path to_remove;
    to_remove = d.root;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(to_remove, ignored);
    });
    const fs::path data = d.root / "data", config = d.root / "config", none = d.root / "none";
    fs::create_directories(data / "mime");
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    fs::create_directories(none);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", none.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", none.c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    // No file manager on the bus: showing a folder falls back to its handler.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (none / "no-bus").string()).c_str(), 1);
    ::setenv("GIO_USE_VFS", "local", 1);

    // The compiled MIME database's text form, read when there is no cache.
    std::ofstream(data / "mime" / "globs2") << "50:application/x-vamu-viewer-test:*.vamuview\n"
                                            << "50:application/x-vamu-listed-test:*.vamulist\n";
    const auto program = [&](const std::string& name, const std::string& shown, const std::string& types) {
      const fs::path script = d.root / name;
      std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$0.got\"\n";
      ::chmod(script.c_str(), 0755);
      std::ofstream(data / "applications" / (name + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=" << shown << "\nExec=" << script.string()
          << " %u\nMimeType=" << types << ";\n";
      return script;
    };
    d.viewer = program("vamu-test-viewer", "Vamu Test Viewer", "application/x-vamu-viewer-test");
    d.lister = program("vamu-test-lister", "Vamu Test Lister", "application/x-vamu-listed-test");
    d.folders = program("vamu-test-folders", "Vamu Test Folders", "inode/directory");
    // What update-desktop-database makes of the programs' MimeType lines.
    std::ofstream(data / "applications" / "mimeinfo.cache")
        << "[MIME Cache]\napplication/x-vamu-viewer-test=vamu-test-viewer.desktop;\n"
        << "application/x-vamu-listed-test=vamu-test-lister.desktop;\n"
        << "inode/directory=vamu-test-folders.desktop;\n";
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\napplication/x-vamu-viewer-test=vamu-test-viewer.desktop;\n"
        << "inode/directory=vamu-test-folders.desktop;\n";
    return d;
  }();
  return desktop;
}

}  // namespace brisol::testing
