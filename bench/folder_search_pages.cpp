// Pages through a folder tree with find_folders the way the pager does:
// forward from the tree's top, examine 1000 a page, each page from the last
// one's stop, through the real command table and blocking pool. Every folder
// of the tree holds one picture, so asking for exactly the folders not yet
// found ends the last page at the tree's last folder.
// Usage: folder_search_pages TREE FOLDERS  prints "pages P, folders F, examined E"
//        folder_search_pages --make TREE   makes the benchmark's tree of 20,000
//                                          folders, each with a picture and a note

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"

namespace {

bool make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) {
    std::perror(path.c_str());
    return false;
  }
  for (const char* name : {"/p.jpg", "/notes.txt"}) {
    const int fd = ::open((path + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::perror((path + name).c_str());
      return false;
    }
    ::close(fd);
  }
  return true;
}

// 20 years of 20 albums, with 49 days in the first 380 albums and 48 in the
// rest: 20 + 400 + 19,580 = 20,000 folders below the top.
int make_tree(const std::string& tree) {
  if (::mkdir(tree.c_str(), 0755) != 0) {
    std::perror(tree.c_str());
    return 1;
  }
  char name[64];
  for (int y = 0; y < 20; ++y) {
    const std::string year = tree + "/" + std::to_string(2000 + y);
    if (!make_folder(year)) return 1;
    for (int a = 0; a < 20; ++a) {
      std::snprintf(name, sizeof name, "/album %02d", a);
      const std::string album = year + name;
      if (!make_folder(album)) return 1;
      const int days = y * 20 + a < 380 ? 49 : 48;
      for (int d = 0; d < days; ++d) {
        std::snprintf(name, sizeof name, "/day-%02d", d);
        if (!make_folder(album + name)) return 1;
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--make") return make_tree(argv[2]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: folder_search_pages TREE FOLDERS\n");
    return 2;
  }
  const std::string tree = argv[1];
  const std::uint64_t folders = std::strtoull(argv[2], nullptr, 10);

  desktop::App app;
  desktop::BlockingPool pool;
  const desktop::CommandTable table(desktop::all_command_rows());
  desktop::Dispatcher dispatcher(table, app, pool);

  std::string from = tree;
  std::uint64_t found = 0, examined = 0, pages = 0;
  while (found < folders) {
    const nlohmann::json args = {{"from", from},
                                 {"forward", true},
                                 {"extensions", {".jpg", ".png"}},
                                 {"want", folders - found},
                                 {"examine", 1000}};
    std::promise<desktop::Answer> answered;
    auto answer = answered.get_future();
    dispatcher.invoke({"find_folders", args.dump(), "window-1",
                       [&](desktop::Answer a) { answered.set_value(std::move(a)); }});
    const desktop::Answer a = answer.get();
    if (a.kind != desktop::Answer::Kind::Json) {
      std::fprintf(stderr, "folder_search_pages: %s\n", a.body.c_str());
      return 1;
    }
    const auto page = nlohmann::json::parse(a.body);
    ++pages;
    found += page["folders"].size();
    examined += page["examined"].get<std::uint64_t>();
    if (page["done"].get<bool>()) break;
    from = page["stopped"].get<std::string>();
  }
  std::printf("pages %llu, folders %llu, examined %llu\n", static_cast<unsigned long long>(pages),
              static_cast<unsigned long long>(found), static_cast<unsigned long long>(examined));
  return 0;
}
